// The institution form ("Nova conta, cartão ou destino" / "Editar: …"): brand, kind, name, the typed
// balance of accounts and wallets, a card's limit, days and shared-limit partner, icon, colour and own
// logo. The engine opens it (view.institutionForm) and saves it as one change (saveInstitution).
import { useEffect, useRef, useState } from "preact/hooks";
import { call } from "../../bridge/bridge";
import { EngineError } from "../../bridge/transport";
import { Dialog } from "../../ui/dialog";
import { Select } from "../../ui/select";
import { MoneyInput } from "../../ui/money_input";
import { NumberInput } from "../../ui/number_input";
import { Segmented, Switch } from "../../ui/controls";
import { toast } from "../../ui/toast";
import { cancel } from "./cancel";
import { Details, InstitutionMark } from "./institution_mark";
import { ColourPicker, IconPicker } from "./look_pickers";
import { logoFromFile } from "./logo_image";
import type { ActionAnswer, InstitutionFormView, InstitutionMarkData } from "./registry_types";

interface State {
  name: string;
  kind: string;
  brand: string;
  color: string;
  useIcon: boolean;
  icon: string;
  logo: string;
  limit: number;
  closingDay: number;
  dueDay: number;
  partner: string;
  /** The balance as shown (never negative) and its sign; `balanceTouched` once the person changed it. */
  balance: number;
  negative: boolean;
  balanceRemoved: boolean;
  balanceTouched: boolean;
}

function initialState(v: InstitutionFormView): State {
  const r = v.record;
  const current = v.balance.current;
  return {
    name: r.name,
    kind: r.kind || "bank",
    brand: r.brand || "generic",
    color: r.color || "#3a3a3e",
    useIcon: !!r.icon,
    icon: r.icon || "landmark",
    logo: r.logo || "",
    limit: r.limit ?? 0,
    closingDay: r.closingDay ?? 1,
    dueDay: r.dueDay ?? 10,
    partner: v.partner,
    balance: Math.abs(current ?? 0),
    negative: (current ?? 0) < 0,
    balanceRemoved: false,
    balanceTouched: false,
  };
}

const isAccount = (kind: string) => kind === "bank" || kind === "wallet";

export function InstitutionForm({ id, onClose }: { id: string; onClose: () => void }) {
  const [view, setView] = useState<InstitutionFormView | null>(null);
  const [s, setS] = useState<State | null>(null);
  const initial = useRef<string>("");
  const [error, setError] = useState<{ text: string; field?: string } | null>(null);
  const [saving, setSaving] = useState(false);
  const file = useRef<HTMLInputElement>(null);

  useEffect(() => {
    call<InstitutionFormView>("view.institutionForm", id ? { id } : {}).then(
      (v) => {
        const start = initialState(v);
        initial.current = JSON.stringify(start);
        setView(v);
        setS(start);
      },
      (e: Error) => {
        toast(e.message, "error");
        onClose();
      },
    );
  }, [id]);

  if (!view || !s) return null;
  const set = (patch: Partial<State>) => setS((now) => (now ? { ...now, ...patch } : now));
  const dirty = JSON.stringify(s) !== initial.current;
  const brand = view.brands.find((b) => b.value === s.brand);
  const preview: InstitutionMarkData = s.logo
    ? { kind: "logo", src: s.logo }
    : s.useIcon || s.brand === "generic" || !brand
      ? { kind: "icon", icon: s.useIcon ? s.icon : "landmark", color: s.color }
      : { kind: "bank", short: brand.mark || brand.label.slice(0, 2), color: s.color, text: brand.text };
  const kindLabel = view.kinds.find((k) => k.value === s.kind)?.label ?? "";
  const card = s.kind === "card";
  const nameMissing = s.name.trim() === "";

  const chooseBrand = (key: string) => {
    const b = view.brands.find((x) => x.value === key);
    const patch: Partial<State> = { brand: key, color: b?.color ?? s.color };
    if (key === "generic") patch.useIcon = true;
    else if (s.name.trim() === "" && b) patch.name = b.label;
    set(patch);
  };
  const typeBalance = (value: number) => set({ balance: value, balanceTouched: true, balanceRemoved: false });

  const save = async () => {
    if (nameMissing) {
      setError({ text: "Informe o nome.", field: "name" });
      return;
    }
    const institution: Record<string, unknown> = { id: view.record.id, name: s.name, kind: s.kind, brand: s.brand, color: s.color };
    if (s.useIcon) institution.icon = s.icon;
    if (s.logo) institution.logo = s.logo;
    if (card) Object.assign(institution, { limit: s.limit, closingDay: s.closingDay, dueDay: s.dueDay });
    const args: Record<string, unknown> = { institution };
    if (card && view.partners.length) args.partner = s.partner;
    if (isAccount(s.kind) && !view.balance.fresh && s.balanceTouched) args.balance = s.balanceRemoved ? null : s.negative ? -s.balance : s.balance;
    setSaving(true);
    try {
      const r = await call<ActionAnswer>("saveInstitution", args);
      if (r.toast) toast(r.toast.text, r.toast.tone);
      onClose();
    } catch (e) {
      setError({ text: e instanceof Error ? e.message : String(e), field: e instanceof EngineError ? e.field : undefined });
    } finally {
      setSaving(false);
    }
  };

  const footer = (
    <div class="actions end">
      <button type="button" class="btn ghost" onClick={() => void cancel(dirty, onClose)}>
        Cancelar
      </button>
      <button type="button" class="btn primary" disabled={nameMissing || saving} onClick={() => void save()}>
        Salvar
      </button>
    </div>
  );
  // Cancelling asks first when the form changed: the dialog's own close goes through `dirty`.
  return (
    <Dialog open title={view.title} onClose={onClose} dirty={dirty} onSubmit={() => void save()} footer={footer}>
      <div class="reg-preview">
        <InstitutionMark mark={preview} size={44} />
        <div>
          <strong>{s.name.trim() || "Pré-visualização"}</strong>
          <span class="muted small block">{kindLabel}</span>
        </div>
      </div>
      {error && (
        <p class="reg-error" role="alert">
          {error.text}
        </p>
      )}
      <div class="reg-field">
        <span class="reg-label">Banco / marca</span>
        <Select ariaLabel="Banco / marca" value={s.brand} onChange={chooseBrand} options={view.brands} />
      </div>
      <div class="reg-field">
        <span class="reg-label">Tipo</span>
        <Select ariaLabel="Tipo" value={s.kind} onChange={(kind) => set({ kind })} options={view.kinds} />
      </div>
      <label class="field">
        Nome
        <input
          value={s.name}
          placeholder="Ex.: Nubank Roxinho, Conta BB, Financiamento do carro"
          aria-invalid={error?.field === "name" || undefined}
          onInput={(e) => set({ name: e.currentTarget.value })}
        />
      </label>

      {isAccount(s.kind) &&
        (view.balance.fresh ? (
          <div class="note">
            <p>
              <Details parts={view.balance.freshText} />
            </p>
            <p class="small">Com o Open Finance conectado, vale o saldo informado pelo banco.</p>
          </div>
        ) : (
          <div class="reg-field">
            <label class="reg-label" for="inst-balance">
              Saldo atual (opcional)
            </label>
            <span class="muted small">
              Usado quando o banco não está no Open Finance. Lançamentos, contas, parcelas e rendas marcadas depois de informar o saldo entram sozinhos. Contas e rendas marcadas sem banco não mexem no saldo.
            </span>
            {view.balance.outdated && (
              <p class="banner warn" role="note">
                {view.balance.outdated}
              </p>
            )}
            <div class="reg-balance-row">
              <MoneyInput id="inst-balance" value={s.balanceRemoved ? 0 : s.balance} onChange={typeBalance} />
              <Segmented<"pos" | "neg">
                label="Sinal do saldo"
                value={s.negative ? "neg" : "pos"}
                onChange={(v) => set({ negative: v === "neg", balanceTouched: true, balanceRemoved: false })}
                options={[
                  { value: "pos", label: "Positivo" },
                  { value: "neg", label: "Negativo" },
                ]}
              />
              {(view.balance.current !== null || (s.balanceTouched && !s.balanceRemoved)) && (
                <button type="button" class="btn small ghost" onClick={() => set({ balance: 0, balanceRemoved: true, balanceTouched: true })}>
                  Remover saldo
                </button>
              )}
            </div>
          </div>
        ))}

      {card && (
        <>
          <div class="reg-field">
            <label class="reg-label" for="inst-limit">
              Limite
            </label>
            <MoneyInput id="inst-limit" value={s.limit} onChange={(limit) => set({ limit })} />
          </div>
          <div class="reg-two">
            <div class="reg-field">
              <label class="reg-label" for="inst-closing">
                Fecha dia
              </label>
              <NumberInput id="inst-closing" value={s.closingDay} min={1} max={31} onChange={(closingDay) => set({ closingDay: Math.round(closingDay) })} />
            </div>
            <div class="reg-field">
              <label class="reg-label" for="inst-due">
                Vence dia
              </label>
              <NumberInput id="inst-due" value={s.dueDay} min={1} max={31} onChange={(dueDay) => set({ dueDay: Math.round(dueDay) })} />
            </div>
          </div>
          {view.cardNote && <p class="muted small">{view.cardNote}</p>}
          {view.partners.length > 0 && (
            <div class="reg-field">
              <span class="reg-label">Divide o limite com</span>
              <Select ariaLabel="Divide o limite com" value={s.partner} onChange={(partner) => set({ partner })} options={[{ value: "", label: "Ninguém, limite próprio" }, ...view.partners]} />
              <span class="muted small">Cartões adicionais ou virtuais costumam usar o mesmo limite do cartão principal.</span>
            </div>
          )}
        </>
      )}

      <Switch checked={s.useIcon} label="Usar ícone em vez da marca do banco" onChange={(useIcon) => set({ useIcon })} />
      {s.useIcon && <IconPicker label="Ícone" value={s.icon} colour={s.color} onChange={(icon) => set({ icon })} />}
      <ColourPicker label="Cor" value={s.color} onChange={(color) => set({ color })} />
      <div class="reg-field">
        <span class="reg-label">Logo própria (opcional)</span>
        <span class="muted small">Se quiser o logo oficial, salve a imagem e envie aqui. Ela é reduzida e fica só nos seus dados.</span>
        <div class="actions">
          <button type="button" class="btn small" onClick={() => file.current?.click()}>
            {s.logo ? "Trocar imagem" : "Enviar imagem"}
          </button>
          {s.logo && (
            <button type="button" class="btn small ghost" onClick={() => set({ logo: "" })}>
              Remover
            </button>
          )}
        </div>
        <input
          ref={file}
          type="file"
          accept="image/*"
          hidden
          aria-label="Logo própria"
          onChange={async (e) => {
            const f = e.currentTarget.files?.[0];
            e.currentTarget.value = "";
            if (!f) return;
            try {
              set({ logo: await logoFromFile(f) });
            } catch (err) {
              setError({ text: err instanceof Error ? err.message : String(err), field: "logo" });
            }
          }}
        />
      </div>
    </Dialog>
  );
}
