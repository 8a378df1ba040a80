// The first usable screens on the example household as of 2026-03-10, in Debian's Chromium against
// `lorva serve`: the home figures are the engine's, marking paid and undoing, unmarking a linked bill,
// toasts, the calendar's day and "+n" marks, privacy mode, the palette, a keyboard-only path, a swipe on
// a phone, routes that lead home, and no serious accessibility fault on any page at either size.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { closeBrowser, launchBrowser, seriousViolations, visibleAmounts, type App, PHONE, exampleApp } from "./support";
import { formatMoney } from "../../web/src/format/money";


before(() => launchBrowser());
after(() => closeBrowser());

const text = async (app: App, selector: string) => ((await app.page.locator(selector).first().textContent()) ?? "").replace(/\s+/g, " ").trim();

describe("reading the example household", () => {
  let app: App;
  before(async () => (app = await exampleApp()));
  after(() => app.close());

  test("the home band and tiles show the plan's own figures", async () => {
    const left = await app.call<number>("leftToPay", { month: "2026-03" });
    const summary = await app.call<{ paid: number; spent: number }>("monthSummary", { month: "2026-03" });
    assert.equal(await app.page.locator(".band-value .big-money").getAttribute("aria-label"), formatMoney(left));
    const tiles = await app.page.locator(".band-tiles .tile strong").allTextContents();
    assert.deepEqual(tiles, [formatMoney(summary.paid), formatMoney(summary.spent)]);
    assert.equal(await text(app, ".band-line"), "9 contas em aberto até 31/03. 1 sai sozinha por débito ou Pix automático.");
    // The table lists the first eight open bills and says how many the full list has.
    assert.equal(await app.page.locator(".due-table tbody tr").count(), 8);
    assert.match(await text(app, ".due-table tfoot"), /9 contas na lista completa/);
  });

  test("unknown and malformed addresses show the home page", async () => {
    for (const hash of ["#/nao-existe", "#/config/%E0", "#/%"]) {
      await app.go("/mes");
      await app.page.evaluate((h) => (location.hash = h), hash);
      await app.page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
      assert.equal(await text(app, "h1.header-title"), "Início", hash);
    }
  });

  test("the calendar selects today, lists its bills and picks another day", async () => {
    await app.go("/calendario");
    const today = app.page.locator(".grid-day[aria-pressed=true]");
    assert.equal(await today.getAttribute("aria-label"), "Terça-feira, 10 de março, 2 itens, hoje");
    assert.equal(await text(app, ".day-list h3"), "Terça-feira, 10 de março · hoje");
    assert.equal(await text(app, ".day-list p"), "2 contas neste dia");
    await app.page.getByRole("button", { name: "Quarta-feira, 25 de março, 1 item" }).click();
    await app.page.waitForFunction(() => document.querySelector(".day-list h3")?.textContent === "Quarta-feira, 25 de março");
    assert.deepEqual(await app.page.locator(".day-list .row-name").allTextContents(), ["Parcela empréstimo"]);
  });

  test("privacy mode masks every amount on every page", async () => {
    await app.page.getByRole("button", { name: "Ocultar valores" }).click();
    await app.page.getByRole("button", { name: "Mostrar valores" }).waitFor();
    try {
      for (const route of ["/", "/mes", "/mes?ver=contas", "/calendario"]) {
        await app.go(route);
        assert.deepEqual(await visibleAmounts(app.page), [], route);
        assert.match(await app.page.locator("body").innerText(), /R\$ ••••/, route);
      }
    } finally {
      await app.page.getByRole("button", { name: "Mostrar valores" }).click();
      await app.page.getByRole("button", { name: "Ocultar valores" }).waitFor();
    }
  });

  test("the palette finds a page by its keywords and gives focus back when closed", async () => {
    await app.go("/");
    await app.page.getByRole("button", { name: "Buscar telas e ações" }).focus();
    // The palette takes the keys once its field has focus, and Enter runs what the list shows by then.
    const search = async (text: string, first: string) => {
      await app.page.keyboard.press("Control+k");
      await app.page.waitForFunction(() => document.activeElement?.closest(".palette") != null);
      await app.page.keyboard.type(text);
      await app.page.waitForFunction((f) => (document.querySelector(".palette li") as HTMLElement | null)?.innerText.trim() === f, first);
    };
    await search("50 30", "Orçamento");
    assert.deepEqual(await app.page.locator(".palette li").allInnerTexts(), ["Orçamento"]);
    await app.page.keyboard.press("Escape");
    await app.page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "Buscar telas e ações");
    await search("calend", "Calendário");
    await app.page.keyboard.press("Enter");
    await app.page.waitForSelector("section.page[data-route='/calendario']");
  });

  test("no serious or critical accessibility fault on any page, wide and on a phone", async () => {
    const phone = await app.context.browser()!.newContext({ ...PHONE, bypassCSP: true, reducedMotion: "reduce", locale: "pt-BR" });
    try {
      const small = await phone.newPage();
      await small.goto(app.served.address);
      await small.waitForSelector("#boot", { state: "detached" });
      for (const [page, name] of [[app.page, "wide"], [small, "phone"]] as const) {
        for (const route of ["/", "/mes", "/mes?ver=contas", "/calendario", "/mais"]) {
          await page.evaluate((r) => (location.hash = "#" + r), route);
          await page.waitForSelector(`section.page[data-route='${route.split("?")[0]}']:not([aria-busy])`);
          assert.deepEqual(await seriousViolations(page), [], `${name} ${route}`);
        }
      }
    } finally {
      await phone.close();
    }
  });
});

describe("marking paid", () => {
  test("a bill marked paid moves to the paid list, and Desfazer puts it back exactly", async () => {
    const app = await exampleApp();
    try {
      const before = JSON.stringify((await app.call("getRecord", { collection: "bills", id: "exemplo-energia" })) as unknown);
      await app.go("/mes?ver=contas");
      await app.page.getByRole("button", { name: "Marcar Energia como paga" }).click();
      await app.page.getByText("Energia marcada como paga.").waitFor();
      await app.page.getByRole("tab", { name: "Pagas · 3" }).waitFor();
      assert.equal(await app.page.getByRole("button", { name: "Marcar Energia como paga" }).count(), 0);
      await app.page.getByRole("button", { name: "Desfazer" }).click();
      await app.page.getByRole("tab", { name: "Pagas · 2" }).waitFor();
      assert.equal(JSON.stringify(await app.call("getRecord", { collection: "bills", id: "exemplo-energia" })), before);
    } finally {
      await app.close();
    }
  });

  test("unmarking a bill a transaction settles asks first: Cancelar keeps it paid, Desmarcar releases the link", async () => {
    const app = await exampleApp();
    try {
      const key = "bill:exemplo-aluguel:2026-03";
      await app.call("upsert", {
        collection: "transactions",
        record: { id: "t-rent", date: "2026-03-05", description: "Pix aluguel", amount: 1650, type: "expense", method: "pix", settles: key, settlesPaid: true },
      });
      const bill = JSON.stringify(await app.call("getRecord", { collection: "bills", id: "exemplo-aluguel" }));
      await app.go("/mes?ver=contas");
      await app.page.getByRole("tab", { name: /^Pagas/ }).click();
      const unmark = app.page.getByRole("button", { name: "Desmarcar pagamento de Aluguel" });
      const ask = app.page.getByRole("alertdialog", { name: "Desmarcar Aluguel?" });

      await unmark.click();
      assert.equal(await ask.locator("#confirm-text").textContent(), 'O lançamento "Pix aluguel" volta a contar como gasto do mês.');
      await ask.getByRole("button", { name: "Cancelar" }).click();
      await ask.waitFor({ state: "detached" });
      assert.equal(JSON.stringify(await app.call("getRecord", { collection: "bills", id: "exemplo-aluguel" })), bill);
      assert.equal((await app.call("getRecord", { collection: "transactions", id: "t-rent" })).settles, key);
      assert.equal(await unmark.count(), 1, "still in the paid list");

      await unmark.click();
      await ask.getByRole("button", { name: "Desmarcar" }).click();
      await app.page.getByText("Aluguel desmarcada.").waitFor();
      await unmark.waitFor({ state: "detached" });
      assert.equal((await app.call("getRecord", { collection: "transactions", id: "t-rent" })).released, key);
    } finally {
      await app.close();
    }
  });

  test("five quick marks leave the last four toasts, each with its own Desfazer", async () => {
    const app = await exampleApp();
    try {
      await app.go("/mes?ver=contas");
      const names = ["Academia", "Internet fibra", "Energia", "Água", "Plano de celular"];
      const openList = app.page.locator(".bills-list");
      for (const name of names) {
        await openList.getByRole("button", { name: `Marcar ${name} como paga` }).click();
        await app.page.getByText(`${name} marcada como paga.`).waitFor();
      }
      // The pointer on the toasts holds their timers while the test reads them.
      await app.page.locator(".toasts").hover();
      const toasts = app.page.locator(".toast:not(.leaving) .toast-text");
      await app.page.waitForFunction(() => document.querySelectorAll(".toast:not(.leaving)").length === 4);
      assert.deepEqual(await toasts.allTextContents(), names.slice(1).map((n) => `${n} marcada como paga.`));
      // Undo the newest: only that bill comes back.
      await app.page.locator(".toast", { hasText: "Plano de celular" }).getByRole("button", { name: "Desfazer" }).click();
      await openList.getByRole("button", { name: "Marcar Plano de celular como paga" }).waitFor();
      assert.equal(await openList.getByRole("button", { name: "Marcar Água como paga" }).count(), 0);
    } finally {
      await app.close();
    }
  });
});

describe("on a phone", () => {
  test("a swipe moves between the tab pages; a touch at the screen's edge is left alone", async () => {
    const app = await exampleApp(PHONE);
    try {
      const cdp = await app.context.newCDPSession(app.page);
      const swipe = async (from: number, to: number) => {
        const points = [from, (from + to) / 2, to];
        await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: points[0], y: 420 }] });
        for (const x of points.slice(1)) await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y: 424 }] });
        await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      };
      await swipe(20, 10); // within 28 px of the edge: ignored
      await swipe(300, 120);
      await app.page.waitForSelector("section.page[data-route='/mes']:not([aria-busy])");
      assert.equal(await app.page.locator(".tabbar a[aria-current=page]").textContent(), "Mês");
      await swipe(100, 300);
      await app.page.waitForSelector("section.page[data-route='/']:not([aria-busy])");
    } finally {
      await app.close();
    }
  });

  test("tab changes slide toward the move, and not with reduced motion or animations off", async () => {
    const app = await exampleApp({ ...PHONE, reducedMotion: "no-preference" });
    try {
      const { page } = app;
      // Every value the root's direction marker takes while the tab is changed.
      const markersWhile = async (tab: string, route: string) => {
        await page.evaluate(() => {
          const seen: string[] = [];
          (window as unknown as { seen: string[] }).seen = seen;
          new MutationObserver(() => {
            const dir = document.documentElement.dataset.tabDir;
            if (dir) seen.push(dir);
          }).observe(document.documentElement, { attributes: true, attributeFilter: ["data-tab-dir"] });
        });
        await page.locator(".tabbar").getByRole("link", { name: tab }).click();
        await page.waitForSelector(`section.page[data-route='${route}']:not([aria-busy])`);
        await page.waitForFunction(() => !document.documentElement.dataset.tabDir);
        return page.evaluate(() => (window as unknown as { seen: string[] }).seen);
      };
      // [tab, its route, the system's motion preference, settings.animations, markers seen]
      const rows: [string, string, "reduce" | "no-preference", boolean, string[]][] = [
        ["Mês", "/mes", "no-preference", true, ["next"]],
        ["Início", "/", "no-preference", true, ["prev"]],
        ["Calendário", "/calendario", "reduce", true, []],
        ["Início", "/", "no-preference", false, []],
      ];
      for (const [tab, route, motion, animations, seen] of rows) {
        await page.emulateMedia({ reducedMotion: motion });
        await app.call("setSettings", { patch: { animations }, silent: true });
        await page.waitForFunction((off) => (document.documentElement.dataset.motion === "off") === off, !animations);
        assert.deepEqual(await markersWhile(tab, route), seen, `${tab} ${motion} ${animations}`);
      }
    } finally {
      await app.close();
    }
  });

  test("the calendar's phone grid shows one mark and +n for the rest", async () => {
    const app = await exampleApp(PHONE);
    try {
      await app.go("/calendario");
      const today = app.page.locator(".grid-day[aria-pressed=true]");
      assert.equal(await today.locator(".mark:visible").count(), 1);
      assert.equal(await today.locator(".phone-more").getAttribute("data-text"), "+1");
      assert.ok(await today.locator(".phone-more").isVisible());
    } finally {
      await app.close();
    }
  });
});

describe("keyboard only", () => {
  test("skip to the content, reach the bills by the palette, mark one paid and undo it", async () => {
    const app = await exampleApp();
    try {
      const { page } = app;
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent?.trim() ?? "");
      const tabTo = async (label: string) => {
        for (let i = 0; i < 80; i++) {
          await page.keyboard.press("Tab");
          if ((await focused()) === label) return;
        }
        assert.fail("Tab never reached " + label);
      };
      await page.keyboard.press("Tab");
      assert.equal(await focused(), "Pular para o conteúdo");
      await page.keyboard.press("Enter");
      assert.equal(await page.evaluate(() => document.activeElement?.id), "conteudo");
      await page.keyboard.press("Control+k");
      await page.keyboard.type("contas do mes");
      await page.keyboard.press("Enter");
      await page.waitForSelector("section.page[data-route='/mes']:not([aria-busy])");
      await tabTo("Contas e calendário");
      await page.keyboard.press("Enter");
      await tabTo("Marcar Academia como paga");
      await page.keyboard.press("Enter");
      await page.getByText("Academia marcada como paga.").waitFor();
      await tabTo("Desfazer");
      await page.keyboard.press("Enter");
      await page.locator(".bills-list").getByRole("button", { name: "Marcar Academia como paga" }).waitFor();
    } finally {
      await app.close();
    }
  });
});
