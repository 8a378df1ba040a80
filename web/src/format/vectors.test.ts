// The face's display helpers against the cases shared with the engine's tests.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import * as money from "./money";
import * as dates from "./dates";

// Set by the build (ctest); running by hand from web/ also works.
const vectorsDir = process.env.LORVA_VECTORS ?? join(process.cwd(), "..", "tests", "vectors");

type Case = { fn: string; args: Record<string, unknown>; expected: unknown };
const special: Record<string, number> = { NaN: NaN, Infinity: Infinity, "-Infinity": -Infinity, "-0": -0 };
const decode = (v: unknown): unknown =>
  v && typeof v === "object" && "$number" in (v as object) ? special[(v as { $number: string }).$number] : v;
const load = (file: string): Case[] => JSON.parse(readFileSync(join(vectorsDir, file), "utf8")).cases;

const a = (c: Case, name: string) => decode(c.args[name]) as never;
const moneyFns: Record<string, (c: Case) => unknown> = {
  roundCents: (c) => money.roundCents(a(c, "x")),
  formatMoney: (c) => money.formatMoney(a(c, "x")),
  formatMoneyCompact: (c) => money.formatMoneyCompact(a(c, "x")),
  formatPercent: (c) => money.formatPercent(a(c, "x"), a(c, "digits")),
  parseMoney: (c) => money.parseMoney(a(c, "text")),
};
const dateFns: Record<string, (c: Case) => unknown> = {
  monthOf: (c) => dates.monthOf(a(c, "date")),
  addMonths: (c) => dates.addMonths(a(c, "month"), a(c, "n")),
  monthsBetween: (c) => dates.monthsBetween(a(c, "a"), a(c, "b")),
  daysInMonth: (c) => dates.daysInMonth(a(c, "month")),
  dateInMonth: (c) => dates.dateInMonth(a(c, "month"), c.args.day),
  addMonthsToDate: (c) => dates.addMonthsToDate(a(c, "date"), a(c, "n")),
  addDays: (c) => dates.addDays(a(c, "date"), a(c, "n")),
  daysBetween: (c) => dates.daysBetween(a(c, "a"), a(c, "b")),
  weekdayOf: (c) => dates.weekdayOf(a(c, "date")),
  monthLabel: (c) => dates.monthLabel(a(c, "month")),
  monthTitle: (c) => dates.monthTitle(a(c, "month")),
  monthShort: (c) => dates.monthShort(a(c, "month")),
  formatDate: (c) => dates.formatDate(a(c, "date")),
  formatDayMonth: (c) => dates.formatDayMonth(a(c, "date")),
  inMonthRange: (c) => dates.inMonthRange(a(c, "month"), a(c, "start"), a(c, "end")),
  isFarAhead: (c) => dates.isFarAhead(a(c, "date"), a(c, "today")),
};
// Calendar rules the face never needs synchronously: it asks the engine.
const engineOnly = new Set(["easterDate", "nationalHolidays", "holidaysWithOptional", "nthBusinessDay"]);

for (const [file, fns] of [["money.json", moneyFns], ["dates.json", dateFns]] as const) {
  test(`display helpers agree with the engine on ${file}`, () => {
    const failures: string[] = [];
    for (const c of load(file)) {
      if (engineOnly.has(c.fn)) continue;
      const run = fns[c.fn];
      assert.ok(run, `no face helper for ${c.fn}`);
      const got = run(c);
      const expected = decode(c.expected);
      if (!Object.is(got, expected) && !(got === 0 && expected === 0)) {
        failures.push(`${c.fn}(${JSON.stringify(c.args)}) = ${JSON.stringify(got)}, expected ${JSON.stringify(c.expected)}`);
      }
    }
    assert.deepEqual(failures, []);
  });
}
