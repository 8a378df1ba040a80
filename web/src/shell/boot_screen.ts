// The boot screen of index.html: how long it stays and how it leaves.

export const BOOT_MIN_MS = 3200;
export const BOOT_MIN_REDUCED_MS = 500;
export const BOOT_READY_CAP_MS = 4000;
export const BOOT_FADE_MS = 600;

const bootElement = () => document.getElementById("boot");

/** Removes the boot screen at once (load failure, slow screen, a page that failed). */
export function removeBootNow(): void {
  bootElement()?.remove();
}

/** Resolves after `ms`, or at once for a non-positive wait. */
const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, Math.max(0, ms)));

/**
 * Once the data is loaded: waits until `minMs` since the page started and until `ready` (fonts and the
 * first pages) settles, but for `ready` no longer than the cap; then fades the screen out on the next
 * frame and removes it when the fade is over.
 */
export async function dismissBoot(minMs: number, ready: Promise<unknown>): Promise<void> {
  const settled = ready.then(() => undefined, () => undefined);
  await Promise.all([delay(minMs - performance.now()), Promise.race([settled, delay(BOOT_READY_CAP_MS)])]);
  const boot = bootElement();
  if (!boot) return;
  await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
  boot.classList.add("boot-out");
  await delay(BOOT_FADE_MS);
  boot.remove();
}
