// Builds the face into static files: ES modules split per page with hashed names, the optional
// typefaces' style sheets, the palette style sheet and index.html with its inline boot script and style.
//   node build.mjs [--out DIR]            the face (default: dist)
//   node build.mjs --tests DIR            the *.test.ts files, compiled for node's test runner, and
//                                         the kit's test page (DIR/harness), which the face never ships
import * as esbuild from "esbuild";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { writeBrandIcons } from "./brand_icons.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, "src");
const args = process.argv.slice(2);
const option = (name) => (args.includes(name) ? args[args.indexOf(name) + 1] : undefined);

const common = {
  bundle: true,
  jsx: "automatic",
  jsxImportSource: "preact",
  loader: { ".md": "text", ".woff2": "file" },
  logLevel: "warning",
  legalComments: "none",
  absWorkingDir: here,
};

function listFiles(dir, suffix) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === "node_modules" ? [] : listFiles(path, suffix);
    return path.endsWith(suffix) ? [path] : [];
  });
}

async function buildTests(outDir) {
  rmSync(outDir, { recursive: true, force: true });
  const e2e = join(here, "..", "tests", "e2e");
  const entries = [...listFiles(src, ".test.ts"), ...listFiles(e2e, ".test.ts")];
  await esbuild.build({
    ...common,
    entryPoints: entries.map((path) => ({
      in: path,
      out: (path.startsWith(e2e) ? "e2e/" : "unit/") + relative(path.startsWith(e2e) ? e2e : src, path).replace(/\.ts$/, "").replace(/\//g, "_"),
    })),
    outdir: outDir,
    outExtension: { ".js": ".mjs" },
    platform: "node",
    format: "esm",
    target: "node20",
    external: ["playwright-core"],
    // Bundled modules that need require() (none today) would find it here.
    banner: { js: "import { createRequire as __cr } from 'node:module'; const require = __cr(import.meta.url);" },
  });
  await buildHarness(join(outDir, "harness"));
}

// The interaction kit on a page of its own, for the browser tests.
async function buildHarness(dir) {
  const tmp = join(dir, ".tmp");
  mkdirSync(tmp, { recursive: true });
  await esbuild.build({ ...common, entryPoints: { kit: join(src, "harness/kit_page.tsx") }, outdir: dir, format: "esm", target: "chrome100" });
  writeFileSync(join(dir, "palettes.css"), await paletteCss(tmp));
  rmSync(tmp, { recursive: true, force: true });
  const html = `<!doctype html>
<html lang="pt-BR" data-tema="marinho" data-modo="claro">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>Kit do Lorva</title>
<link rel="stylesheet" href="palettes.css"><link rel="stylesheet" href="kit.css"></head>
<body><div id="root"></div><script type="module" src="kit.js"></script></body>
</html>
`;
  writeFileSync(join(dir, "kit.html"), html);
}

// Every palette's 29 variables for both modes, as custom properties on the root element.
async function paletteCss(tmp) {
  const generator = join(tmp, "palettes.mjs");
  await esbuild.build({ ...common, entryPoints: [join(src, "shell/theme/palettes.ts")], outfile: generator, platform: "node", format: "esm" });
  const { PALETTES, paletteVariables } = await import(pathToFileURL(generator).href);
  const block = (selector, vars) => `${selector}{${Object.entries(vars).map(([k, v]) => `--${k}:${v}`).join(";")}}`;
  return PALETTES.flatMap((p) => [
    block(`:root[data-tema="${p.id}"]${p.id === "marinho" ? ",:root" : ""}`, paletteVariables(p.id, false)),
    block(`:root[data-tema="${p.id}"][data-modo="escuro"]${p.id === "marinho" ? ",:root[data-modo=\"escuro\"]" : ""}`, paletteVariables(p.id, true)),
  ]).join("\n") + "\n";
}

async function buildFace(outDir) {
  rmSync(outDir, { recursive: true, force: true });
  const assets = join(outDir, "assets");
  const tmp = join(outDir, ".tmp");
  mkdirSync(tmp, { recursive: true });

  const app = await esbuild.build({
    ...common,
    entryPoints: [join(src, "main.tsx")],
    outdir: assets,
    outbase: src,
    splitting: true,
    format: "esm",
    target: ["es2021", "chrome100", "safari15"],
    entryNames: "[dir]/[name]-[hash]",
    chunkNames: "chunks/[name]-[hash]",
    assetNames: "files/[name]-[hash]",
    minify: true,
    metafile: true,
  });
  const outputs = Object.entries(app.metafile.outputs);
  const mainJs = outputs.find(([, o]) => o.entryPoint === "src/main.tsx")[0];
  const mainCss = app.metafile.outputs[mainJs].cssBundle;

  await esbuild.build({
    ...common,
    entryPoints: ["inter", "serif", "nunito"].map((n) => join(src, "styles/fonts", n + ".css")),
    outdir: join(assets, "fonts"),
    assetNames: "files/[name]-[hash]",
    minify: true,
  });

  writeFileSync(join(assets, "palettes.css"), await paletteCss(tmp));
  await writeBrandIcons(join(assets, "brand-icons.json"));

  const prepaint = (await esbuild.transform(readFileSync(join(src, "boot/prepaint.js"), "utf8"), { minify: true, target: "es2015" })).code.trim();
  const bootCss = (await esbuild.transform(readFileSync(join(src, "boot/boot.css"), "utf8"), { loader: "css", minify: true })).code.trim();
  const url = (path) => relative(outDir, join(here, path)).split("\\").join("/");
  const sheets = ["assets/palettes.css", ...(mainCss ? [url(mainCss)] : [])].map((h) => `<link rel="stylesheet" href="${h}">`).join("\n");
  const html = readFileSync(join(src, "index.html"), "utf8")
    .replace("__PREPAINT__", () => prepaint)
    .replace("__STYLESHEETS__", () => sheets)
    .replace("__BOOT_CSS__", () => bootCss)
    .replace("__MAIN_SCRIPT__", () => url(mainJs));
  writeFileSync(join(outDir, "index.html"), html);
  writeFileSync(join(outDir, "icon.svg"), readFileSync(join(src, "boot/icon.svg")));
  // The server allows the inline boot script by this hash (the style gets a fresh nonce per response).
  const scriptHash = "sha256-" + createHash("sha256").update(prepaint, "utf8").digest("base64");
  writeFileSync(join(outDir, "csp.json"), JSON.stringify({ scriptHash }) + "\n");
  rmSync(tmp, { recursive: true, force: true });
}

const testsDir = option("--tests");
if (testsDir) await buildTests(resolve(testsDir));
else await buildFace(option("--out") ?? join(here, "dist"));
