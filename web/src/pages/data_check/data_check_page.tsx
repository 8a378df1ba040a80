// "Conferência dos dados": the engine compares what the banks report with what it sums itself and
// looks for repetitions; this page lists what to check first, then what agrees.
import { CheckCircle2, AlertTriangle, ChevronRight } from "lucide-preact";
import { Card, PageHeader } from "../../ui/controls";
import { useView } from "../../ui/data";
import { Segments, type Segment } from "../../ui/money";
import type { PageProps } from "../../shell/routes";

interface Check {
  key: string;
  status: "ok" | "diff" | "warn";
  label: string;
  title: string;
  text: Segment[];
  route?: string;
}

interface CheckView {
  checks: Check[];
  summary: string;
  toCheck: number;
}

function CheckRow({ check }: { check: Check }) {
  const ok = check.status === "ok";
  const body = (
    <>
      <span class={"check-icon " + (ok ? "tone-good" : check.status === "diff" ? "tone-bad" : "tone-warn")} aria-hidden="true">
        {ok ? <CheckCircle2 size={20} /> : <AlertTriangle size={20} />}
      </span>
      <span class="check-body">
        <span class="check-title">
          {check.title} <span class={"badge " + check.status}>{check.label}</span>
        </span>
        <span class="muted small block">
          <Segments parts={check.text} />
        </span>
      </span>
      {!ok && check.route && <ChevronRight size={18} aria-hidden="true" />}
    </>
  );
  return <li class="check-row">{!ok && check.route ? <a href={"#" + check.route}>{body}</a> : <div>{body}</div>}</li>;
}

export default function DataCheckPage(_: PageProps) {
  const { data: view, error } = useView<CheckView>("view.dataCheck");
  if (!view)
    return (
      <section class="page loading" data-route="/conferencia" aria-busy={!error}>
        {error && <p class="tone-bad">{error}</p>}
      </section>
    );
  const open = view.checks.filter((c) => c.status !== "ok");
  const fine = view.checks.filter((c) => c.status === "ok");
  return (
    <section class="page data-check" data-route="/conferencia">
      <PageHeader title="Conferência dos dados" subtitle="O app compara o que o banco informa com o que ele mesmo soma." />
      <p class={"check-summary " + (view.toCheck ? "tone-warn" : "tone-good")} role="status">
        {view.summary}
      </p>
      {open.length > 0 && (
        <Card title="Para conferir">
          <ul class="check-list">
            {open.map((c, i) => (
              <CheckRow key={c.key + i} check={c} />
            ))}
          </ul>
        </Card>
      )}
      {fine.length > 0 && (
        <Card title="Confere">
          <ul class="check-list">
            {fine.map((c, i) => (
              <CheckRow key={c.key + i} check={c} />
            ))}
          </ul>
        </Card>
      )}
      <p class="muted small center">A checagem roda só neste aparelho. Nenhum dado nem chave de acesso sai daqui.</p>
    </section>
  );
}
