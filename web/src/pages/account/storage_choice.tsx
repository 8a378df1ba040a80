// "Onde guardar a cópia?": the account's store, a private GitHub repository (set up on the backup
// page, where its form lives) or this device only. The engine moves the copy and takes it all back
// when something fails on the way.
import { useEffect, useState } from "preact/hooks";
import { call, onEvent } from "../../bridge/bridge";
import { navigate } from "../../shell/router";
import { toast } from "../../ui/toast";
import { ErrorLine, Screen, useAction } from "./form_parts";

type Kind = "lorva" | "github" | "local";

const CHOICES: { kind: Kind; name: string; tag?: string; text: string }[] = [
  { kind: "lorva", name: "Armazenamento do Lorva", tag: "Recomendado", text: "Funciona só com a sua conta. Sincroniza sozinho, sem nada para configurar." },
  { kind: "github", name: "GitHub privado", text: "Fica num repositório seu. Precisa de conta no GitHub e de um token de acesso. Bom para quem quer controlar onde o arquivo mora." },
  { kind: "local", name: "Só neste aparelho", text: "Sem cópia fora. Se perder o aparelho, os dados vão junto, a não ser que você exporte um arquivo." },
];

const STAGES: Record<string, string> = {
  download: "Baixando a cópia atual…",
  attachments: "Copiando os anexos…",
  upload: "Enviando a cópia…",
  verify: "Conferindo a cópia…",
};

export function StorageChoice({ step, current, onDone, onLater }: { step?: string; current?: Kind; onDone: () => void; onLater?: () => void }) {
  const [picked, setPicked] = useState<Kind>(current ?? "lorva");
  const [stage, setStage] = useState("");
  const { busy, error, run } = useAction();
  // In the sign-up and right after signing in the choice may wait ("Decidir depois"); from the account
  // page it has a way back.
  const wizard = step !== undefined;
  useEffect(
    () =>
      onEvent("progress", (data) => {
        const p = data as { channel?: string; value?: unknown };
        if (p.channel === "switchStorage" && typeof p.value === "string") setStage(STAGES[p.value] ?? "");
      }),
    [],
  );
  const go = () =>
    run(async () => {
      if (picked === "github") return navigate("/dados");
      if (picked !== current) await call("switchStorage", { kind: picked });
      toast(picked === "lorva" ? "A cópia agora fica no Armazenamento do Lorva." : "A cópia agora fica só neste aparelho.");
      onDone();
    });
  return (
    <Screen step={step} title="Onde guardar a cópia?" lead="A cópia mantém celular e computador iguais e protege seus dados se o aparelho sumir." onBack={wizard || busy ? undefined : onLater}>
      <div class="choice-col" role="radiogroup" aria-label="Onde guardar a cópia">
        {CHOICES.map((c) => (
          <button key={c.kind} role="radio" aria-checked={picked === c.kind} class={"choice" + (picked === c.kind ? " on" : "")} onClick={() => setPicked(c.kind)}>
            <strong>
              {c.name} {c.tag && <span class="tag">{c.tag}</span>}
            </strong>
            <span class="muted small">{c.text}</span>
          </button>
        ))}
      </div>
      <div class="account-note">
        <strong>Nas duas opções de nuvem, ninguém lê seus dados</strong>
        <ul class="small">
          <li>Tudo é criptografado antes de sair do aparelho, com a chave que só a sua senha gera.</li>
          <li>Quem guarda recebe um arquivo embaralhado. Saldos, contas e bancos não aparecem.</li>
          <li>Nem o Lorva, nem o GitHub conseguem abrir. Só os seus aparelhos.</li>
        </ul>
      </div>
      <p class="muted small">Dá para trocar depois em Ajustes › Conta e armazenamento. O app leva tudo junto, sem perder nada.</p>
      {busy && stage && (
        <p class="muted small" role="status">
          {stage}
        </p>
      )}
      <ErrorLine error={error} />
      <button class="btn primary wide" disabled={busy} onClick={() => void go()}>
        {busy ? "Trocando…" : "Continuar"}
      </button>
      {onLater && wizard && (
        <button class="btn ghost" onClick={onLater}>
          Decidir depois
        </button>
      )}
    </Screen>
  );
}
