// A fake of GitHub's contents interface on loopback, for the face's tests: repositories with branches and
// files, fine-grained tokens limited to repositories, the optimistic `sha` on every write, and GitHub's
// own answers for a missing file, a stale sha, an empty repository and a bad token.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

interface Repo {
  private: boolean;
  branches: Map<string, Map<string, { bytes: Buffer; sha: string }>>;
}

export class FakeGithub {
  private repos = new Map<string, Repo>();
  private tokens = new Map<string, Set<string>>();
  private shas = 0;
  private server: Server | null = null;
  base = "";

  addRepo(name: string, isPrivate = true): void {
    this.repos.set(name, { private: isPrivate, branches: new Map() });
  }
  addToken(token: string, repos: string[]): void {
    this.tokens.set(token, new Set(repos));
  }
  /** The bytes stored at `path` on the default branch "main". */
  file(repo: string, path: string): Buffer | undefined {
    return this.repos.get(repo)?.branches.get("main")?.get(path)?.bytes;
  }

  async start(): Promise<void> {
    this.server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (c: Buffer) => chunks.push(c));
      req.on("end", () => this.answer(req, Buffer.concat(chunks).toString("utf8"), res));
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.base = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }
  async stop(): Promise<void> {
    await new Promise<void>((resolve) => this.server?.close(() => resolve()));
  }

  private answer(req: IncomingMessage, body: string, res: ServerResponse): void {
    const send = (status: number, value: unknown) => {
      res.writeHead(status, { "content-type": "application/json" });
      res.end(JSON.stringify(value));
    };
    const url = new URL(req.url ?? "/", "http://x");
    const m = /^\/repos\/([^/]+\/[^/]+)(?:\/(branches|contents)\/(.+))?$/.exec(url.pathname);
    if (!m) return send(404, { message: "Not Found" });
    const [, name, kind, rest] = m;
    const auth = req.headers.authorization ?? "";
    const token = auth.startsWith("Bearer ") ? auth.slice(7) : "";
    const allowed = this.tokens.get(token);
    if (!allowed) return send(401, { message: "Bad credentials" });
    const repo = this.repos.get(name);
    if (!repo || !allowed.has(name)) return send(404, { message: "Not Found" });
    if (!kind) {
      let size = 0;
      for (const files of repo.branches.values()) for (const f of files.values()) size += f.bytes.length;
      return send(200, { full_name: name, private: repo.private, size: Math.ceil(size / 1024), default_branch: "main" });
    }
    if (kind === "branches") return repo.branches.has(decodeURIComponent(rest)) ? send(200, { name: rest }) : send(404, { message: "Branch not found" });
    const path = rest.split("/").map(decodeURIComponent).join("/");
    const parsed = body ? (JSON.parse(body) as { message?: string; content?: string; sha?: string; branch?: string }) : {};
    const branchName = url.searchParams.get("ref") ?? parsed.branch ?? "main";
    if (req.method === "GET") {
      if (repo.branches.size === 0) return send(404, { message: "This repository is empty." });
      const f = repo.branches.get(branchName)?.get(path);
      if (!f) return send(404, { message: "Not Found" });
      if (req.headers.accept === "application/vnd.github.raw") {
        res.writeHead(200, { "content-type": "application/octet-stream" });
        return void res.end(f.bytes);
      }
      return send(200, { type: "file", path, sha: f.sha, size: f.bytes.length, encoding: "base64", content: f.bytes.toString("base64") });
    }
    if (!parsed.message) return send(422, { message: "Invalid request." });
    if (!repo.branches.has(branchName)) {
      if (repo.branches.size > 0 || branchName !== "main") return send(404, { message: `Branch ${branchName} not found` });
      repo.branches.set(branchName, new Map());
    }
    const files = repo.branches.get(branchName)!;
    const current = files.get(path);
    if (req.method === "PUT") {
      if (current && !parsed.sha) return send(422, { message: 'Invalid request.\n\n"sha" wasn\'t supplied.' });
      if ((current && parsed.sha !== current.sha) || (!current && parsed.sha)) return send(409, { message: `${path} does not match ${parsed.sha}` });
      const sha = `sha${++this.shas}`;
      files.set(path, { bytes: Buffer.from(parsed.content ?? "", "base64"), sha });
      return send(current ? 200 : 201, { content: { path, sha } });
    }
    if (req.method === "DELETE") {
      if (!current) return send(404, { message: "Not Found" });
      if (parsed.sha !== current.sha) return send(409, { message: `${path} does not match ${parsed.sha}` });
      files.delete(path);
      return send(200, { commit: {} });
    }
    send(405, { message: "Method not allowed" });
  }
}
