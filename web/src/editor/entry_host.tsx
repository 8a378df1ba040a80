// Where the quick entry and the transaction editor open from anywhere: the header's "Lançar", the "N"
// key, the floating button and the pages. The dialogs' code loads on first use.
import { useEffect, useState } from "preact/hooks";
import type { ComponentType } from "preact";
import { toast } from "../ui/toast";
import type { EditorState } from "./editor_state";

type Request = { what: "quick"; kind?: "gasto" | "entrada" | "conta" | "parcelada" } | { what: "editor"; id?: string; type?: "expense" | "income" };

let post: ((r: Request | null) => void) | null = null;

/** Opens the quick entry ("O que você quer lançar?"), optionally on one kind. */
export function openQuickEntry(kind?: "gasto" | "entrada" | "conta" | "parcelada"): void {
  post?.({ what: "quick", kind });
}

/** Opens the transaction editor on a transaction, or on a new one of the type. */
export function openTransactionEditor(args: { id?: string; type?: "expense" | "income" }): void {
  post?.({ what: "editor", ...args });
}

interface Loaded {
  QuickEntry: ComponentType<{ onClose: () => void; start?: "gasto" | "entrada" | "conta" | "parcelada" }>;
  TransactionEditor: ComponentType<{ first: EditorState; onClose: () => void }>;
  openEditor: (args: { id?: string; type?: string }) => Promise<EditorState>;
}

async function load(): Promise<Loaded> {
  const [q, t, s] = await Promise.all([import("./quick_entry"), import("./transaction_editor"), import("./editor_state")]);
  return { QuickEntry: q.QuickEntry, TransactionEditor: t.TransactionEditor, openEditor: s.openEditor };
}

export function EntryHost() {
  const [shown, setShown] = useState<{ quick?: Request & { what: "quick" }; editor?: EditorState; mods: Loaded } | null>(null);
  useEffect(() => {
    post = (r) => {
      if (!r) return setShown(null);
      load()
        .then(async (mods) => {
          if (r.what === "quick") setShown({ quick: r, mods });
          else setShown({ editor: await mods.openEditor({ id: r.id, type: r.type }), mods });
        })
        .catch((e: Error) => toast(e.message, "error"));
    };
    return () => {
      post = null;
    };
  }, []);
  if (!shown) return null;
  const close = () => setShown(null);
  if (shown.quick) return <shown.mods.QuickEntry onClose={close} start={shown.quick.kind} />;
  if (shown.editor) return <shown.mods.TransactionEditor key={shown.editor.working.id} first={shown.editor} onClose={close} />;
  return null;
}
