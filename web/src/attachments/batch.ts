// An editor's attachment batch: opened when the editor opens; when the editor goes away without a save
// the engine removes what the batch added, and an add still on its way stores nothing.
import { useEffect, useRef } from "preact/hooks";
import { call } from "../bridge/bridge";

export interface AttachmentBatch {
  /** The batch number (waits for the engine). */
  number: Promise<number>;
  /** The editor saved: what was added stays. */
  keep: () => void;
}

export function useAttachmentBatch(owner: string): AttachmentBatch {
  const ref = useRef<{ batch: AttachmentBatch; kept: boolean } | null>(null);
  if (!ref.current) {
    const state = { kept: false, batch: null as unknown as AttachmentBatch };
    state.batch = {
      number: call<{ batch: number }>("openAttachmentBatch", { owner }).then((r) => r.batch),
      keep: () => void (state.kept = true),
    };
    ref.current = state;
  }
  useEffect(
    () => () => {
      const state = ref.current;
      if (state && !state.kept) void state.batch.number.then(() => call("discardAttachmentBatch", { owner })).catch(() => {});
    },
    [],
  );
  return ref.current.batch;
}
