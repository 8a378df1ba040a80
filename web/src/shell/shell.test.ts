// Pure pieces of the shell: routes, the save-error gate, the recovery copy and the legal documents.
import { test } from "node:test";
import assert from "node:assert/strict";
import { parseRoute } from "./router";
import { matchRoute } from "./routes";
import { onceEvery, saveErrorDetail, saveErrorText } from "./save_error";
import { recoveryText } from "./copy_of_data";
import { legalVersion, legalVersionOf, readLegal, TERMS } from "../pages/legal/documents";
import { parseMarkdown } from "../pages/legal/markdown";
import { isModuleLoadFailure } from "./module_failure";

test("routes: path, params, the config section and unknown routes", () => {
  const rows: [string, string, Record<string, string>, string, string?][] = [
    ["", "/", {}, "/"],
    ["#/mes?ver=contas", "/mes", { ver: "contas" }, "/mes"],
    ["#/config/perfil", "/config/perfil", {}, "/config", "perfil"],
    ["#/config", "/config", {}, "/config"],
    ["#/nao-existe", "/nao-existe", {}, "/"],
    ["#/guia/", "/guia", {}, "/guia"],
    ["#mes", "/mes", {}, "/mes"],
    ["#/dalvi/memoria", "/dalvi/memoria", {}, "/dalvi/memoria"],
    ["#/config/%E0?x=1", "/", {}, "/"],
    ["#/%", "/", {}, "/"],
    ["#/cart%C3%B5es", "/cartões", {}, "/"],
    ["#/orcamento?secao=limites", "/orcamento", { secao: "limites" }, "/orcamento"],
    ["#/orcamento#limites", "/orcamento", { secao: "limites" }, "/orcamento"],
    ["#/orcamento?secao=folga#limites", "/orcamento", { secao: "folga" }, "/orcamento"],
  ];
  for (const [hash, path, params, entry, section] of rows) {
    const r = parseRoute(hash);
    assert.equal(r.path, path, hash);
    assert.deepEqual(r.params, params, hash);
    const m = matchRoute(r.path);
    assert.equal(m.entry.path, entry, hash);
    assert.equal(m.section, section, hash);
  }
});

test("the save-error toast opens at most once per minute", () => {
  let now = 0;
  const gate = onceEvery(60_000, () => now);
  const shown = [0, 1_000, 59_999, 60_000, 60_001, 130_000].map((t) => ((now = t), gate()));
  assert.deepEqual(shown, [true, false, false, true, false, true]);
  assert.equal(saveErrorDetail({ message: "disco cheio" }), "disco cheio");
  assert.equal(saveErrorDetail("falhou"), "falhou");
  assert.equal(
    saveErrorText("disco cheio"),
    "Não foi possível gravar os dados neste aparelho (disco cheio). Libere espaço e exporte um backup antes de continuar.",
  );
});

test("the recovery copy drops the PIN and keeps everything else", () => {
  const doc = { version: 1, settings: { pinHash: "h", pinSalt: "s", pinLength: 4, palette: "roxo" }, bills: [{ id: "b" }] };
  assert.equal(recoveryText(doc), JSON.stringify({ version: 1, settings: { palette: "roxo" }, bills: [{ id: "b" }] }, null, 2));
  assert.deepEqual(doc.settings.pinHash, "h");
});

test("legal documents: versions, title and body", () => {
  assert.equal(legalVersion, "termos 1.0 · privacidade 1.0");
  assert.equal(TERMS.title, "Termos de Uso");
  assert.ok(!TERMS.body.includes("Versão:"));
  const changed = readLegal("# Termos\n\nVersão: 1.1\n\nTexto.", "x");
  const missing = readLegal("# Privacidade\n\nTexto.", "x");
  assert.equal(legalVersionOf(changed, missing), "termos 1.1 · privacidade 0");
});

test("markdown: headings, nested lists, paragraphs", () => {
  const blocks = parseMarkdown("# A\n## B\ntexto **forte**\ncontinua\n\n- um\n  - um.a\n- dois\n### C");
  assert.deepEqual(blocks, [
    { kind: "heading", level: 1, text: "A" },
    { kind: "heading", level: 2, text: "B" },
    { kind: "paragraph", text: "texto **forte** continua" },
    { kind: "list", items: [{ text: "um", children: [{ text: "um.a", children: [] }] }, { text: "dois", children: [] }] },
    { kind: "heading", level: 3, text: "C" },
  ]);
});

test("page module failures are told apart from other errors", () => {
  const rows: [string, string, boolean][] = [
    ["TypeError", "Failed to fetch dynamically imported module: http://x/a.js", true],
    ["TypeError", "Importing a module script failed.", true],
    ["ChunkLoadError", "x", true],
    ["Error", "Loading CSS chunk 3 failed", true],
    ["Error", "loading chunk 7 failed", true],
    ["Error", "Cannot read properties of undefined", false],
    ["Error", "loading the page", false],
  ];
  for (const [name, message, expected] of rows) {
    const e = new Error(message);
    e.name = name;
    assert.equal(isModuleLoadFailure(e), expected, message);
  }
});
