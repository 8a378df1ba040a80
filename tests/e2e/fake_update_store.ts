// A fake update store on loopback: the release description at /stable/linux.json, a status to answer
// instead (the store down), and a gate that holds answers until opened.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export class FakeUpdateStore {
  private status = 200;
  private body = "";
  private held: (() => void)[] | null = null;
  private server: Server | null = null;
  base = "";

  answer(status: number, description: unknown): void {
    this.status = status;
    this.body = JSON.stringify(description);
  }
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
      const answer = () => {
        if (req.url !== "/stable/linux.json") {
          res.writeHead(404);
          return void res.end();
        }
        res.writeHead(this.status, { "content-type": "application/json" });
        res.end(this.body);
      };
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
}
