// A real lorva-server for the face's tests: its own data folder, the codes read from its outbox, and a
// config (through XDG_CONFIG_HOME, which `lorva serve` children inherit) that points the engine at it.
import { spawn } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { removeDir, tempDir } from "./support";

const serverBinary = process.env.LORVA_SERVER_BINARY ?? join(process.cwd(), "build", "lorva-server");

export interface AccountServer {
  base: string;
  /** The code of the newest message to `email` in the outbox. */
  codeFor(email: string): string;
  stop(): Promise<void>;
}

export function startAccountServer(): Promise<AccountServer> {
  const dir = tempDir();
  const child = spawn(serverBinary, ["--data-dir", join(dir, "server"), "--listen", "127.0.0.1:0"], { stdio: ["ignore", "pipe", "inherit"] });
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  return new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`lorva-server ended (${code}) before listening`)));
    createInterface({ input: child.stdout! }).once("line", (line) => {
      const base = /http:\/\/127\.0\.0\.1:\d+/.exec(line)?.[0];
      if (!base) return reject(new Error(`lorva-server said: ${line}`));
      const config = join(dir, "config");
      mkdirSync(join(config, "lorva"), { recursive: true });
      writeFileSync(join(config, "lorva", "config.json"), JSON.stringify({ endpoints: { server: base }, allowLoopbackHttp: true }));
      process.env.XDG_CONFIG_HOME = config;
      resolve({
        base,
        codeFor(email) {
          const outbox = join(dir, "server", "outbox");
          const names = readdirSync(outbox)
            .filter((n) => /^\d+\.eml$/.test(n))
            .sort((a, b) => parseInt(b) - parseInt(a));
          for (const name of names) {
            const text = readFileSync(join(outbox, name), "utf8");
            const code = /Lorva: (\d{6})/.exec(text)?.[1];
            if (text.includes(`To: <${email}>`) && code) return code;
          }
          throw new Error(`no code for ${email}`);
        },
        async stop() {
          child.kill("SIGTERM");
          await exited;
          removeDir(dir);
        },
      });
    });
  });
}
