// A fake of IBGE's localities service on loopback, for the face's tests: a state's municipalities as
// the real service answers them (objects with `nome` and nested regions, sorted when orderBy=nome; an
// unknown state is an empty list), states that answer 500, and a gate that holds answers until opened.
import { createServer, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export class FakeIbge {
  private states = new Map<string, string[]>();
  private failing = new Set<string>();
  private held: (() => void)[] | null = null;
  private server: Server | null = null;
  base = "";

  setState(uf: string, names: string[]): void {
    this.states.set(uf, names);
  }
  /** Requests for `uf` answer 500 from now on. */
  fail(uf: string): void {
    this.failing.add(uf);
  }
  /** Answers wait until `release` is called. */
  hold(): void {
    this.held ??= [];
  }
  release(): void {
    const waiting = this.held ?? [];
    this.held = null;
    for (const answer of waiting) answer();
  }

  async start(): Promise<void> {
    this.server = createServer((req, res) => {
      const answer = () => this.answer(req.url ?? "/", res);
      if (this.held) this.held.push(answer);
      else answer();
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.base = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }
  async stop(): Promise<void> {
    this.release();
    await new Promise<void>((resolve) => this.server?.close(() => resolve()));
  }

  private answer(address: string, res: ServerResponse): void {
    const url = new URL(address, "http://x");
    const m = /^\/api\/v1\/localidades\/estados\/([^/]+)\/municipios$/.exec(url.pathname);
    const send = (status: number, value: unknown) => {
      res.writeHead(status, { "content-type": "application/json;charset=UTF-8" });
      res.end(JSON.stringify(value));
    };
    if (!m) return send(404, { message: "Not Found" });
    const uf = m[1];
    if (this.failing.has(uf)) return send(500, { message: "Internal Server Error" });
    const names = [...(this.states.get(uf) ?? [])];
    if (url.searchParams.get("orderBy") === "nome") names.sort((a, b) => a.localeCompare(b, "pt-BR"));
    send(
      200,
      names.map((nome, i) => ({ id: 1200000 + i, nome, microrregiao: { id: 12001, nome: "Micro", mesorregiao: { id: 1201, nome: "Vale", UF: { id: 12, sigla: uf, nome: "Estado" } } } })),
    );
  }
}
