// Seals and opens envelopes with the browser's cryptography interface (WebCrypto), as the web build
// of the program does, so the engine's envelopes are checked against an independent implementation.
// Usage: node webcrypto_envelope.mjs seal|open|sealBytes|openBytes INPUT.json → JSON on stdout.
import { readFileSync } from "node:fs";

const { subtle } = globalThis.crypto;
const enc = new TextEncoder();
const b64 = (bytes) => Buffer.from(bytes).toString("base64");
const unb64 = (text) => new Uint8Array(Buffer.from(text, "base64"));

async function key(password, salt, iterations) {
  const base = await subtle.importKey("raw", enc.encode(password), "PBKDF2", false, ["deriveKey"]);
  return subtle.deriveKey({ name: "PBKDF2", hash: "SHA-256", salt, iterations }, base,
    { name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);
}

const [mode, file] = process.argv.slice(2);
const input = JSON.parse(readFileSync(file, "utf8"));
let out;
if (mode === "seal") {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const k = await key(input.password, salt, 310000);
  const data = new Uint8Array(await subtle.encrypt({ name: "AES-GCM", iv }, k, enc.encode(input.text)));
  out = { format: "lorva-encrypted", v: 1, kdf: "PBKDF2-SHA256", iterations: 310000,
    salt: b64(salt), iv: b64(iv), data: b64(data) };
} else if (mode === "open") {
  const e = input.envelope;
  const k = await key(input.password, unb64(e.salt), e.iterations);
  const plain = await subtle.decrypt({ name: "AES-GCM", iv: unb64(e.iv) }, k, unb64(e.data));
  out = { text: new TextDecoder().decode(plain) };
} else if (mode === "sealBytes") {
  const salt = crypto.getRandomValues(new Uint8Array(16));
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const k = await key(input.password, salt, 310000);
  const data = new Uint8Array(await subtle.encrypt({ name: "AES-GCM", iv }, k, unb64(input.bytes)));
  out = { bytes: b64(Buffer.concat([Buffer.from("LVA1"), salt, iv, data])) };
} else if (mode === "openBytes") {
  const all = unb64(input.bytes);
  const k = await key(input.password, all.slice(4, 20), 310000);
  const plain = await subtle.decrypt({ name: "AES-GCM", iv: all.slice(20, 32) }, k, all.slice(32));
  out = { bytes: b64(new Uint8Array(plain)) };
}
process.stdout.write(JSON.stringify(out));
