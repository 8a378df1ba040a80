// The cards page ("/cartoes", "Cartões de crédito"): the month's invoices and the free limit, one line
// per group of cards sharing a limit (a list on phones, the table "Faturas e limites" on wide screens)
// whose details open below it, and the installment plans on the own card and on other people's cards.
import { Fragment } from "preact";
import { useContext, useState } from "preact/hooks";
import { ChevronLeft, Plus } from "lucide-preact";
import { useView } from "../../ui/data";
import { Card, EmptyState, PageHeader, ProgressBar, Stat } from "../../ui/controls";
import { Mark } from "../../ui/mark";
import { Segments, useMoney, type Segment } from "../../ui/money";
import { useWide } from "../../ui/media";
import { useViewedMonth } from "../../shell/month_state";
import { MonthSwitcher } from "../../shell/month_switcher";
import { NavContext } from "../../shell/nav_view";
import type { PageProps } from "../../shell/routes";
import { InstitutionForm } from "../registry/institution_form";
import { CardDetails } from "./card_detail";
import { OtherOwnerBox, OwnPlans } from "./card_plans";
import type { CardGroup, CardsView } from "./cards_view";
import "./cards.css";

/** The form being shown: a stored card's id, or "" for a new card. */
type Editing = string | null;

function GroupDetails({ group, onEdit }: { group: CardGroup; onEdit: (id: string) => void }) {
  return (
    <div class="group-details" id={"detalhes-" + group.key}>
      {group.cards.map((c) => (
        <CardDetails key={c.id} card={c} onEdit={onEdit} />
      ))}
    </div>
  );
}

function PhoneGroups({ view, open, toggle, edit }: { view: CardsView; open: string | null; toggle: (key: string) => void; edit: (id: string) => void }) {
  const money = useMoney();
  return (
    <Card class="card-groups">
      <ul class="rows">
        {view.groups.map((g) => (
          <li key={g.key} class="group-row" data-group={g.key}>
            <div class="group-line">
              <Mark mark={g.mark} />
              <span class="row-main">
                <span class="row-name">{g.name}</span>
                <span class="row-sub">{g.subtitle}</span>
              </span>
              <span class="row-side">
                {g.informed ? (
                  <span class="row-amount">{money(g.bill)}</span>
                ) : (
                  <>
                    <span class="row-status">não informada</span>
                    <button type="button" class="link-btn small" onClick={() => edit(g.firstCard)}>
                      Informar fechamento e vencimento
                    </button>
                  </>
                )}
              </span>
            </div>
            <ProgressBar value={g.percent} label={sayText(g.usedLabel, money)} />
            <p class="group-limits small">
              <span>
                <Segments parts={g.freeLine} />
              </span>
              <span>
                <Segments parts={g.limitLine} />
              </span>
            </p>
            {g.informed && (
              <button type="button" class="btn outline small" aria-expanded={open === g.key} aria-controls={"detalhes-" + g.key} onClick={() => toggle(g.key)}>
                {open === g.key ? "Ocultar compras da fatura" : "Ver compras da fatura"}
              </button>
            )}
            {open === g.key && <GroupDetails group={g} onEdit={edit} />}
          </li>
        ))}
      </ul>
      {view.sharedNote && (
        <p class="muted small">
          <Segments parts={view.sharedNote} />
        </p>
      )}
    </Card>
  );
}

function WideGroups({ view, open, toggle, edit, newCard }: { view: CardsView; open: string | null; toggle: (key: string) => void; edit: (id: string) => void; newCard: () => void }) {
  const money = useMoney();
  const opened = view.groups.find((g) => g.key === open);
  return (
    <Card
      title="Faturas e limites"
      class="card-groups"
      action={
        <button type="button" class="btn outline small" onClick={newCard}>
          <Plus size={16} aria-hidden="true" /> Novo cartão
        </button>
      }
    >
      {view.empty ? (
        <p class="muted">{view.empty.wide}</p>
      ) : (
        <table class="due-table cards-table">
          <thead>
            <tr>
              <th scope="col">Cartão</th>
              <th scope="col" class="num">
                {view.billColumn}
              </th>
              <th scope="col">Limite comprometido</th>
              <th scope="col" class="num">
                Livre
              </th>
              <th scope="col" class="num">
                Limite
              </th>
            </tr>
          </thead>
          <tbody>
            {view.groups.map((g) => (
              <tr key={g.key} data-group={g.key} class={open === g.key ? "is-open" : ""}>
                <td>
                  <span class="group-name">
                    <Mark mark={g.mark} size={28} />
                    <span>
                      <span class="row-name">{g.name}</span>
                      <span class="row-sub">{g.subtitle}</span>
                    </span>
                  </span>
                </td>
                <td class="num">
                  {g.informed ? (
                    <>
                      <button type="button" class="link-btn bill-toggle" aria-expanded={open === g.key} aria-label={sayText(g.billLabel, money)} onClick={() => toggle(g.key)}>
                        {money(g.bill)}
                      </button>
                      {g.openNote && <span class="row-status block">{g.openNote}</span>}
                    </>
                  ) : (
                    <span class="not-informed">
                      <span class="muted">não informada</span>{" "}
                      <button type="button" class="link-btn" onClick={() => edit(g.firstCard)}>
                        Informar
                      </button>
                    </span>
                  )}
                </td>
                <td class="limit-cell">
                  <ProgressBar value={g.percent} label={sayText(g.usedLabel, money)} />
                  <span class="small">
                    <Segments parts={g.committed} />
                  </span>
                </td>
                <td class="num">{money(g.free)}</td>
                <td class="num">{money(g.limit)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {!view.empty && (
        <p class="muted small table-note">
          {view.tableNote}
          {view.sharedNote && (
            <>
              {" "}
              <Segments parts={view.sharedNote} />
            </>
          )}
        </p>
      )}
      {opened && <GroupDetails group={opened} onEdit={edit} />}
    </Card>
  );
}

/** A sentence with amounts as plain text, for accessible names. */
function sayText(parts: Segment[], money: (x: number) => string): string {
  return parts.map((p) => ("m" in p ? money(p.m) : p.t)).join("");
}

export default function CardsPage(_: PageProps) {
  const month = useViewedMonth();
  const money = useMoney();
  const wide = useWide();
  const nav = useContext(NavContext)!;
  const [open, setOpen] = useState<string | null>(null);
  const [editing, setEditing] = useState<Editing>(null);
  const { data: view } = useView<CardsView>("view.cards", month ? { month } : {});
  if (!view) return <section class="page loading" data-route="/cartoes" aria-busy="true" />;

  const toggle = (key: string) => setOpen((now) => (now === key ? null : key));
  const newCard = () => setEditing("");
  const { invoices, free, installments } = view.head;

  return (
    <section class="page cards" data-route="/cartoes">
      <div class="page-head">
        <div class="cards-title">
          {!wide && (
            <a class="icon-btn back" href="#/" aria-label="Voltar para o início">
              <ChevronLeft size={20} aria-hidden="true" />
            </a>
          )}
          <PageHeader
            title="Cartões de crédito"
            back={false}
            actions={
              !wide && (
                <button type="button" class="btn primary small" onClick={newCard}>
                  <Plus size={16} aria-hidden="true" /> Novo cartão
                </button>
              )
            }
          />
        </div>
        {!wide && <MonthSwitcher month={nav.month} compact pill />}
      </div>

      <div class="stats cards-stats">
        <Stat label={invoices.title} value={money(invoices.total)} hint={wide ? invoices.noteWide : invoices.notePhone} />
        <Stat label={free.title} value={money(free.total)} hint={wide ? free.noteWide : free.notePhone} />
        {wide && <Stat label={installments.title} value={money(installments.total)} hint={installments.note} />}
      </div>

      {wide ? (
        <WideGroups view={view} open={open} toggle={toggle} edit={setEditing} newCard={newCard} />
      ) : view.empty ? (
        <Card>
          <EmptyState text={view.empty.phone} />
        </Card>
      ) : (
        <PhoneGroups view={view} open={open} toggle={toggle} edit={setEditing} />
      )}

      <OwnPlans own={view.own} wide={wide} />
      {view.others.map((box) => (
        <Fragment key={box.owner}>
          <OtherOwnerBox box={box} />
        </Fragment>
      ))}

      {editing !== null && <InstitutionForm id={editing} kind={editing === "" ? "card" : undefined} onClose={() => setEditing(null)} />}
    </section>
  );
}
