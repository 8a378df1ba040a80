// The registry page ("/cadastros"): the person's accounts, cards, wallets, loans and payment
// destinations in brand groups, and their categories by budget group, with the forms to add and edit
// them. What each line says comes from the engine (view.registry).
import { useState } from "preact/hooks";
import { Pencil, Plus, Trash2 } from "lucide-preact";
import { call } from "../../bridge/bridge";
import { useView } from "../../ui/data";
import { useMoney } from "../../ui/money";
import { Card, EmptyState, Segmented, Switch } from "../../ui/controls";
import { Mark } from "../../ui/mark";
import { toast } from "../../ui/toast";
import type { PageProps } from "../../shell/routes";
import { Details, InstitutionMark } from "./institution_mark";
import { deleteRegistryItem } from "./delete_item";
import { InstitutionForm } from "./institution_form";
import { CategoryForm } from "./category_form";
import type { ActionAnswer, CategoryItem, RegistryGroup, RegistryView } from "./registry_types";

type Tab = "institutions" | "categories";

function RowButtons({ editLabel, deleteLabel, onEdit, onDelete }: { editLabel: string; deleteLabel: string; onEdit: () => void; onDelete: () => void }) {
  return (
    <span class="reg-buttons">
      <button class="icon-btn" aria-label={editLabel} title={editLabel} onClick={onEdit}>
        <Pencil size={18} aria-hidden="true" />
      </button>
      <button class="icon-btn" aria-label={deleteLabel} title={deleteLabel} onClick={onDelete}>
        <Trash2 size={18} aria-hidden="true" />
      </button>
    </span>
  );
}

async function switchSharedLimit(group: string, on: boolean) {
  try {
    const r = await call<ActionAnswer>("setSharedLimit", { group, on });
    if (r.toast) toast(r.toast.text, r.toast.tone);
  } catch (e) {
    toast(e instanceof Error ? e.message : String(e), "error");
  }
}

function GroupCard({ group, onEdit }: { group: RegistryGroup; onEdit: (id: string) => void }) {
  const money = useMoney();
  return (
    <section class="card reg-group" aria-labelledby={"grp-" + group.key}>
      <header class="reg-group-head">
        <InstitutionMark mark={group.mark} size={40} />
        <div class="reg-group-title">
          <h2 id={"grp-" + group.key}>{group.title}</h2>
          <span class="muted small">
            {group.countText}
            {group.connected && <span class="reg-of">Open Finance</span>}
          </span>
        </div>
        {group.balance !== null && (
          <div class="reg-balance">
            <span class="muted small">Saldo</span>
            <strong class={group.negative ? "reg-negative" : undefined}>{money(group.balance)}</strong>
          </div>
        )}
      </header>
      <ul class="rows">
        {group.items.map((item) => (
          <li key={item.id} class="reg-row" data-id={item.id}>
            <InstitutionMark mark={item.mark} size={32} />
            <div class="row-main">
              <span class="row-name">{item.line}</span>
              {/* A line that already says the kind needs no second line saying it again. */}
              {!(item.details.length === 1 && "t" in item.details[0] && item.details[0].t === item.line) && (
                <span class="row-sub">
                  <Details parts={item.details} />
                </span>
              )}
            </div>
            <RowButtons editLabel={item.editLabel} deleteLabel={item.deleteLabel} onEdit={() => onEdit(item.id)} onDelete={() => void deleteRegistryItem("institutions", item.id)} />
          </li>
        ))}
      </ul>
      {group.sharedLimit && <Switch checked={group.sharedLimit.on} label={group.sharedLimit.text} onChange={(on) => void switchSharedLimit(group.key, on)} />}
    </section>
  );
}

export default function RegistryPage(_: PageProps) {
  const { data: view } = useView<RegistryView>("view.registry");
  const [tab, setTab] = useState<Tab>("institutions");
  // The institution form: null closed, "" a new one, else the id being edited.
  const [editing, setEditing] = useState<string | null>(null);
  // The category form: null closed, undefined-less: a category, or "new".
  const [category, setCategory] = useState<CategoryItem | "new" | null>(null);
  if (!view) return <section class="page loading" data-route="/cadastros" aria-busy="true" />;
  const adding = tab === "institutions" ? "Conta ou cartão" : "Categoria";
  return (
    <section class="page registry" data-route="/cadastros">
      <div class="page-head">
        <div>
          <h1 class="page-title">{view.title}</h1>
          <p class="muted">{view.subtitle}</p>
        </div>
      </div>
      <div class="reg-bar">
        <Segmented<Tab>
          label="Cadastros"
          value={tab}
          onChange={setTab}
          options={[
            { value: "institutions", label: view.tabs.institutions },
            { value: "categories", label: view.tabs.categories },
          ]}
        />
        <button class="btn primary" onClick={() => (tab === "institutions" ? setEditing("") : setCategory("new"))}>
          <Plus size={18} aria-hidden="true" /> {adding}
        </button>
      </div>
      {tab === "institutions" ? (
        view.empty ? (
          <div class="card">
            <EmptyState text={view.empty} />
          </div>
        ) : (
          <div class="reg-groups">
            {view.groups.map((g) => (
              <GroupCard key={g.key} group={g} onEdit={setEditing} />
            ))}
          </div>
        )
      ) : (
        <div class="reg-groups">
          {view.categoryGroups.map((g) => (
            <Card key={g.key} title={g.title}>
              {g.items.length === 0 ? (
                <p class="muted small">Nenhuma categoria neste grupo.</p>
              ) : (
                <ul class="rows">
                  {g.items.map((c) => (
                    <li key={c.id} class="reg-row" data-id={c.id}>
                      <Mark mark={{ kind: "icon", icon: c.icon, color: c.color }} size={32} />
                      <div class="row-main">
                        <span class="row-name">{c.name}</span>
                      </div>
                      <RowButtons editLabel={c.editLabel} deleteLabel={c.deleteLabel} onEdit={() => setCategory(c)} onDelete={() => void deleteRegistryItem("categories", c.id)} />
                    </li>
                  ))}
                </ul>
              )}
            </Card>
          ))}
        </div>
      )}
      {editing !== null && <InstitutionForm id={editing} onClose={() => setEditing(null)} />}
      {category !== null && <CategoryForm initial={category === "new" ? null : category} onClose={() => setCategory(null)} />}
    </section>
  );
}
