// PDF pages drawn on canvases, ten at a time. This module (and the PDF library with it) is loaded only
// when a PDF is opened. The library's worker runs on the page's own thread: no worker file to serve.
import * as pdfjs from "pdfjs-dist";
import * as worker from "pdfjs-dist/build/pdf.worker.mjs";
import { useEffect, useRef, useState } from "preact/hooks";
import { fetchFile } from "./model";

(globalThis as { pdfjsWorker?: unknown }).pdfjsWorker = worker;

const PAGES_AT_A_TIME = 10;

export function PdfPages({ id }: { id: string }) {
  const [doc, setDoc] = useState<pdfjs.PDFDocumentProxy | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [shown, setShown] = useState(PAGES_AT_A_TIME);
  const [drawing, setDrawing] = useState(true);
  const holder = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    let opened: pdfjs.PDFDocumentProxy | null = null;
    fetchFile(id)
      .then((r) => r.arrayBuffer())
      .then((bytes) => pdfjs.getDocument({ data: new Uint8Array(bytes), isEvalSupported: false }).promise)
      .then(
        (d) => {
          opened = d;
          if (live) setDoc(d);
        },
        (e: Error) => live && setFailed(`Não consegui mostrar este PDF (${e.message}).`),
      );
    return () => {
      live = false;
      void opened?.destroy();
    };
  }, [id]);

  useEffect(() => {
    if (!doc || !holder.current) return;
    let live = true;
    const box = holder.current;
    const draw = async () => {
      setDrawing(true);
      const width = Math.max(240, box.clientWidth);
      const ratio = Math.min(2, window.devicePixelRatio || 1);
      for (let n = box.children.length + 1; n <= Math.min(shown, doc.numPages) && live; n++) {
        const page = await doc.getPage(n);
        const plain = page.getViewport({ scale: 1 });
        const viewport = page.getViewport({ scale: Math.min(2.5, width / plain.width) * ratio });
        const canvas = document.createElement("canvas");
        canvas.width = Math.floor(viewport.width);
        canvas.height = Math.floor(viewport.height);
        canvas.style.width = `${Math.floor(viewport.width / ratio)}px`;
        canvas.setAttribute("role", "img");
        canvas.setAttribute("aria-label", `Página ${n} de ${doc.numPages}`);
        const context = canvas.getContext("2d");
        if (!context) throw new Error("canvas indisponível");
        await page.render({ canvasContext: context, viewport }).promise;
        if (live) box.appendChild(canvas);
      }
    };
    draw().then(
      () => live && setDrawing(false),
      (e: Error) => live && setFailed(`Não consegui mostrar este PDF (${e.message}).`),
    );
    return () => void (live = false);
  }, [doc, shown]);

  if (failed) return <p role="alert">{failed}</p>;
  const total = doc?.numPages ?? 0;
  const done = Math.min(shown, total);
  return (
    <div class="viewer-pdf">
      {(!doc || drawing) && <p class="muted">Abrindo o PDF…</p>}
      <div ref={holder} class="pdf-pages" />
      {doc && !drawing && done < total && (
        <button type="button" class="btn" onClick={() => setShown((s) => s + PAGES_AT_A_TIME)}>
          Mostrar mais páginas ({done} de {total})
        </button>
      )}
    </div>
  );
}
