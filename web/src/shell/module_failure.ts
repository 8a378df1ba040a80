// Whether an error means a page's module could not be fetched (the program changed underneath).
const PATTERN = /dynamically imported module|importing a module script failed|chunkloaderror|loading (css )?chunk/i;

export function isModuleLoadFailure(error: unknown): boolean {
  if (!error || typeof error !== "object") return false;
  const e = error as { name?: unknown; message?: unknown };
  return PATTERN.test(String(e.name ?? "")) || PATTERN.test(String(e.message ?? ""));
}
