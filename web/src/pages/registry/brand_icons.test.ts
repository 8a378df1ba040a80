// Searching the brand-icon file: folded titles, slugs without spaces, the 2-character floor, the limit,
// and the custom service a picked logo becomes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { searchBrandIcons, serviceOfIcon, type BrandIcon } from "./brand_icons";

const LIST: BrandIcon[] = [
  ["americanexpress", "American Express", "2E77BC", "M0 0h24v24H0z"],
  ["cafepress", "CafePress", "58A616", "M1 1z"],
  ["cafe", "Café Tortoni", "111111", "M2 2z"],
  ["mercadopago", "Mercado Pago", "00B1EA", "M3 3z"],
  ["x", "X", "000000", "M4 4z"],
];

test("search matches folded titles and slugs without spaces", () => {
  const rows: [string, string[]][] = [
    ["  CAFÉ ", ["cafepress", "cafe"]],
    ["cafe tortoni", ["cafe"]],
    ["mercado pago", ["mercadopago"]],
    ["american ex", ["americanexpress"]],
    ["x", []],
    ["", []],
    ["zz", []],
  ];
  for (const [query, slugs] of rows) assert.deepEqual(searchBrandIcons(LIST, query).map((i) => i[0]), slugs, query);
  assert.equal(searchBrandIcons(LIST, "ca", 1).length, 1);
});

test("a picked logo becomes a custom service", () => {
  assert.deepEqual(serviceOfIcon(LIST[3]), { key: "si:mercadopago", name: "Mercado Pago", color: "#00B1EA", path: "M3 3z" });
});
