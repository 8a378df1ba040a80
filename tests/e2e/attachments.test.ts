// Attachments in Debian's Chromium against `lorva serve`, on the example household as of 2026-03-10:
// attach a photo to a transaction, open it in the viewer, delete it and bring it back with "Desfazer";
// a PDF asked for as a product photo is kept as an invoice, its page is drawn and "Baixar" downloads it
// byte for byte; an attachment whose bytes never reached this device offers no "Baixar"; a cancelled new
// expense keeps nothing; the viewer by keyboard alone; no serious accessibility fault.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { deflateSync, crc32 } from "node:zlib";
import { closeBrowser, launchBrowser, loadExample, openApp, seriousViolations, tempDir, type App } from "./support";

before(() => launchBrowser());
after(() => closeBrowser());

/** A w×h RGB PNG with a colour gradient. */
function png(w: number, h: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) rows.set([(x * 255) / w, (y * 255) / h, 160], y * (w * 3 + 1) + 1 + x * 3);
  return Buffer.concat([Buffer.from("\x89PNG\r\n\x1a\n", "latin1"), chunk("IHDR", ihdr), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

/** A one-page PDF that says "Nota fiscal". */
function pdf(): Buffer {
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    "",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  const stream = "BT /F1 24 Tf 40 100 Td (Nota fiscal) Tj ET";
  objects[3] = `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`;
  let out = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((o, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n` + offsets.map((n) => String(n).padStart(10, "0") + " 00000 n \n").join("");
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

interface Attachment {
  id: string;
  owner: string;
  kind: string;
  name: string;
}
const attachments = async (app: App) => ((await app.call<{ attachments?: Attachment[] }>("getDocument")).attachments ?? []) as Attachment[];

/** Waits until the document's attachments pass `done` (asked again after every engine change). */
async function untilAttachments(app: App, done: (list: Attachment[]) => boolean): Promise<Attachment[]> {
  for (;;) {
    const list = await attachments(app);
    if (done(list)) return list;
    await app.page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  }
}

async function openFirstTransactionEditor(app: App) {
  await app.go("/lancamentos");
  await app.page.locator(".tx-list .row-button").first().click();
  await app.page.getByRole("dialog", { name: "Lançamento" }).getByRole("button", { name: "Editar" }).click();
  const editor = app.page.getByRole("dialog", { name: "Editar lançamento" });
  await editor.waitFor();
  return editor;
}

/** Closes the transaction's sheet that stays under a closed editor. */
async function closeSheet(app: App) {
  await app.page.keyboard.press("Escape");
  await app.page.getByRole("dialog", { name: "Lançamento" }).waitFor({ state: "detached" });
}

describe("attachments of a transaction", () => {
  let app: App;
  before(async () => {
    const dir = tempDir();
    loadExample(dir);
    app = await openApp(dir, { viewport: { width: 1440, height: 900 } });
  });
  after(() => app.close());

  test("a photo is attached, shown, deleted and brought back", async () => {
    const { page } = app;
    const editor = await openFirstTransactionEditor(app);
    const block = editor.locator(".attachment-block");
    await block.getByText("Foto do produto, nota fiscal (foto, PDF ou XML da NF-e) ou comprovante de pagamento.").waitFor();
    await block.locator("input[type=file][multiple]").setInputFiles({ name: "recibo.png", mimeType: "image/png", buffer: png(320, 240) });
    await page.getByText("Anexo adicionado.").waitFor();
    const thumb = block.getByRole("button", { name: /^recibo\.png, Foto do produto/ });
    await thumb.waitFor();
    assert.deepEqual(await seriousViolations(page), [], "editor with a thumbnail");

    // By keyboard: the thumbnail opens the viewer, Escape closes it.
    await thumb.focus();
    await page.keyboard.press("Enter");
    const viewer = page.getByRole("dialog", { name: "recibo.png" });
    await viewer.waitFor();
    await page.waitForFunction(() => {
      const img = document.querySelector<HTMLImageElement>(".viewer-scroll img");
      return !!img && img.complete && img.naturalWidth === 320;
    });
    assert.deepEqual(await seriousViolations(page), [], "viewer");
    await viewer.getByRole("button", { name: "Aumentar zoom" }).click();
    await viewer.getByText("1,5×").waitFor();
    await page.keyboard.press("Escape");
    await viewer.waitFor({ state: "detached" });

    await thumb.click();
    await viewer.getByRole("button", { name: "Excluir" }).click();
    await viewer.waitFor({ state: "detached" });
    await page.locator(".toast-text", { hasText: "Anexo excluído." }).waitFor();
    await thumb.waitFor({ state: "detached" });
    await untilAttachments(app, (l) => l.length === 0);
    await block.getByRole("button", { name: "Desfazer" }).click();
    await thumb.waitFor();
    const [back] = await untilAttachments(app, (l) => l.length === 1);
    assert.equal(back.name, "recibo.png");
    await editor.getByRole("button", { name: "Salvar" }).click();
    await editor.waitFor({ state: "detached" });
    assert.equal((await attachments(app)).length, 1, "a saved editor keeps what it added");
    await closeSheet(app);
  });

  test("a PDF asked for as a product photo is kept as an invoice, its page is drawn and \"Baixar\" saves it unchanged", async () => {
    const { page } = app;
    const editor = await openFirstTransactionEditor(app);
    await editor.locator(".attachment-block input[type=file][multiple]").setInputFiles({ name: "nota.pdf", mimeType: "application/pdf", buffer: pdf() });
    const thumb = editor.getByRole("button", { name: /^nota\.pdf, Nota fiscal/ });
    await thumb.click();
    const viewer = page.getByRole("dialog", { name: "nota.pdf" });
    await viewer.locator("canvas[aria-label='Página 1 de 1']").waitFor();
    assert.equal(await viewer.getByText("Abrindo o PDF…").count(), 0);
    // In the browser "Baixar" is an ordinary download under the file's own name.
    const [download] = await Promise.all([page.waitForEvent("download"), viewer.getByRole("button", { name: "Baixar" }).click()]);
    assert.equal(download.suggestedFilename(), "nota.pdf");
    assert.deepEqual(readFileSync((await download.path())!), pdf());
    await viewer.getByRole("button", { name: "Fechar" }).click();
    await editor.getByRole("button", { name: "Salvar" }).click();
    await editor.waitFor({ state: "detached" });
    await closeSheet(app);
  });

  test("an attachment whose bytes never reached this device offers no \"Baixar\" and says why", async () => {
    const { page } = app;
    const owner = (await attachments(app))[0].owner;
    const missing = "Este anexo ainda não foi baixado. Conecte-se à internet e sincronize em Backup e sincronização.";
    const records = [
      { id: "sem-bytes-foto", name: "foto-do-outro-celular.jpg", type: "image/jpeg", kind: "produto" },
      { id: "sem-bytes-ofx", name: "extrato.ofx", type: "application/x-ofx", kind: "outro" },
    ];
    for (const r of records) await app.call("upsert", { collection: "attachments", record: { ...r, owner, size: 2048 } });
    const editor = await openFirstTransactionEditor(app);
    for (const r of records) {
      const thumb = editor.getByRole("button", { name: r.name });
      await thumb.focus();
      await page.keyboard.press("Enter");
      const viewer = page.getByRole("dialog", { name: r.name });
      await viewer.getByRole("alert").getByText(missing).waitFor();
      assert.equal(await viewer.getByRole("button", { name: "Baixar" }).count(), 0, r.name);
      assert.deepEqual(await seriousViolations(page), [], r.name);
      await page.keyboard.press("Escape");
      await viewer.waitFor({ state: "detached" });
    }
    // A file that is here still offers it.
    await editor.getByRole("button", { name: /^recibo\.png/ }).click();
    const here = page.getByRole("dialog", { name: "recibo.png" });
    await here.getByRole("button", { name: "Baixar" }).waitFor();
    await page.keyboard.press("Escape");
    await here.waitFor({ state: "detached" });
    await editor.getByRole("button", { name: "Cancelar" }).click();
    await editor.waitFor({ state: "detached" });
    await closeSheet(app);
  });

  test("a cancelled editor keeps nothing it attached", async () => {
    const before = (await attachments(app)).length;
    const editor = await openFirstTransactionEditor(app);
    await editor.locator(".attachment-block input[type=file][multiple]").setInputFiles([
      { name: "a.png", mimeType: "image/png", buffer: png(40, 30) },
      { name: "b.png", mimeType: "image/png", buffer: png(30, 40) },
    ]);
    await app.page.getByText("2 anexos adicionados.").waitFor();
    await untilAttachments(app, (l) => l.length === before + 2);
    await editor.getByRole("button", { name: "Cancelar" }).click();
    await editor.waitFor({ state: "detached" });
    const after = await untilAttachments(app, (l) => l.length === before);
    assert.ok(!after.some((a) => a.name === "a.png" || a.name === "b.png"));
  });
});
