import { test } from "node:test";
import assert from "node:assert/strict";
import { importLabel, shown, ticked, toBase64, toggleAll, type PreviewRow } from "./import_state";

const row = (key: string, over: Partial<PreviewRow> = {}): PreviewRow => ({
  key,
  date: "2026-12-01",
  description: "Padaria",
  amount: 10,
  type: "expense",
  categoryId: "c-mercado",
  include: true,
  duplicate: false,
  payment: false,
  ...over,
});

test("choices go on top of the proposal; an income never shows a category", () => {
  assert.equal(shown(row("0"), { 0: { include: false } }).include, false);
  assert.equal(shown(row("0"), { 0: { categoryId: null } }).categoryId, null);
  assert.equal(shown(row("0", { type: "income", categoryId: null }), { 0: { categoryId: "c-lazer" } }).categoryId, null);
});

test("marking all ticks every row unless all are ticked, and keeps the categories chosen", () => {
  const rows = [row("0"), row("1", { include: false, duplicate: true })];
  const on = toggleAll(rows, { 0: { categoryId: "c-lazer" } });
  assert.equal(ticked(rows, on), 2);
  assert.equal(on["0"].categoryId, "c-lazer");
  assert.equal(ticked(rows, toggleAll(rows, on)), 0);
});

test("the button's words and the bytes' encoding", () => {
  assert.equal(importLabel(1), "Importar 1 lançamento");
  assert.equal(importLabel(0), "Importar 0 lançamentos");
  const big = new Uint8Array(70000).map((_, i) => i % 256);
  assert.equal(toBase64(big), Buffer.from(big).toString("base64"));
});
