// The PIN lock: a keypad over everything, the rest of the page inert. The engine checks the PIN and
// keeps the failure record; while a wait runs no digit is taken.
import { useEffect, useRef, useState } from "preact/hooks";
import { Delete } from "lucide-preact";
import { call } from "../bridge/bridge";
import { inertOutside, rememberFocus } from "../ui/focus";
import { Layer } from "../ui/layer";

export function LockScreen({ pinLength }: { pinLength: number | null }) {
  const [digits, setDigits] = useState("");
  const [status, setStatus] = useState<string | null>(null);
  const [wait, setWait] = useState(0);
  const [forgot, setForgot] = useState(false);
  const panel = useRef<HTMLDivElement>(null);
  const max = pinLength ?? 8;

  useEffect(() => {
    const restore = rememberFocus();
    const uninert = inertOutside(panel.current!);
    panel.current?.focus();
    void call<number>("pinWaitSeconds").then(setWait, () => {});
    return () => {
      uninert();
      setTimeout(restore, 0);
    };
  }, []);
  useEffect(() => {
    if (wait <= 0) return;
    const t = setTimeout(() => setWait((w) => w - 1), 1000);
    return () => clearTimeout(t);
  }, [wait]);

  const check = async (pin: string) => {
    const r = await call<{ ok: boolean; wait: number }>("checkPin", { pin });
    setDigits("");
    if (!r.ok) {
      setWait(r.wait);
      setStatus(r.wait > 0 ? null : "PIN incorreto. Tente de novo.");
    }
  };
  const type = (d: string) => {
    if (wait > 0 || digits.length >= max) return;
    const next = digits + d;
    setDigits(next);
    setStatus(null);
    if (pinLength && next.length === pinLength) void check(next);
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Tab" || e.ctrlKey || e.metaKey || e.altKey) return;
    e.preventDefault();
    e.stopPropagation();
    if (/^\d$/.test(e.key)) type(e.key);
    else if (e.key === "Backspace") setDigits(digits.slice(0, -1));
    else if (e.key === "Escape") setDigits("");
    else if (e.key === "Enter" && !pinLength && digits.length >= 4 && wait <= 0) void check(digits);
  };
  const dots = Math.max(pinLength ?? 4, digits.length);
  return (
    <Layer>
      <div class="lock-screen" role="dialog" aria-modal="true" aria-label="Lorva bloqueado" tabIndex={-1} ref={panel} onKeyDown={onKey}>
        <div class="lock-card">
          <h1>Digite seu PIN</h1>
          <p>{pinLength ? "O app ficou bloqueado para proteger seus dados." : "Digite seu PIN e toque em Entrar."}</p>
          <div class="pin-dots" role="img" aria-label={`${digits.length} de ${pinLength ?? dots} dígitos`}>
            {Array.from({ length: dots }, (_, i) => (
              <span key={i} class={i < digits.length ? "on" : ""} />
            ))}
          </div>
          <p class="lock-status" role="status">
            {wait > 0 ? `Muitas tentativas. Aguarde ${wait}s.` : status}
          </p>
          <div class="keypad" role="group" aria-label="Teclado numérico">
            {["1", "2", "3", "4", "5", "6", "7", "8", "9"].map((d) => (
              <button key={d} disabled={wait > 0} onClick={() => type(d)}>
                {d}
              </button>
            ))}
            <span />
            <button disabled={wait > 0} onClick={() => type("0")}>
              0
            </button>
            <button aria-label="Apagar" onClick={() => setDigits(digits.slice(0, -1))}>
              <Delete size={20} aria-hidden="true" />
            </button>
          </div>
          {!pinLength && (
            <button class="btn primary" disabled={digits.length < 4 || wait > 0} onClick={() => void check(digits)}>
              Entrar
            </button>
          )}
          <button class="link-btn" aria-expanded={forgot} onClick={() => setForgot(!forgot)}>
            Esqueceu o PIN?
          </button>
          {forgot && (
            <div class="forgot">
              <p>O PIN vale só neste aparelho e não pode ser recuperado. Para voltar a usar o Lorva aqui:</p>
              <ol>
                <li>Reinstale o app (ou limpe os dados do site no navegador).</li>
                <li>Na tela de boas-vindas, restaure sua cópia de segurança: GitHub ou arquivo.</li>
              </ol>
              <p>Sem cópia de segurança, os dados deste aparelho não podem ser abertos. Outros aparelhos e a cópia não são afetados.</p>
            </div>
          )}
        </div>
      </div>
    </Layer>
  );
}

/** While the window is hidden and a PIN exists, only the brand shows. */
export function PrivacyCover() {
  return (
    <div class="privacy-cover" aria-hidden="true">
      <span class="brand-word">lorva</span>
    </div>
  );
}
