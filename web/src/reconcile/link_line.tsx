// What a transaction is tied to, as the engine words it: a badge ("Paga", "Renda") and the line
// "ligado a …" (the bill month, installment or income month). Shown in the transactions list and over
// an unchanged link in the editor.
import { useEffect, useState } from "preact/hooks";
import { Link2 } from "lucide-preact";
import { call, onEvent } from "../bridge/bridge";

export interface TxLink {
  badge: string;
  text: string;
  key: string;
}

export function LinkLine({ link }: { link: TxLink }) {
  return (
    <span class="link-line">
      <span class="badge-pill tone-good link-badge">
        <Link2 size={12} aria-hidden="true" /> {link.badge}
      </span>{" "}
      <span class="link-text">{link.text}</span>
    </span>
  );
}

/** The stored transaction's link (null while unknown, for a new one, or when it has none). */
export function useStoredLink(id: string | null): TxLink | null {
  const [link, setLink] = useState<TxLink | null>(null);
  useEffect(() => {
    if (!id) return setLink(null);
    let live = true;
    const ask = () => void call<TxLink | null>("transactionLink", { id }).then((l) => live && setLink(l), () => live && setLink(null));
    ask();
    const off = onEvent("changed", ask);
    return () => {
      live = false;
      off();
    };
  }, [id]);
  return link;
}
