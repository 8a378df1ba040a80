// The two arrangements every page has: "wide" is a viewport of at least 64rem (1024 CSS pixels).
import { useEffect, useState } from "preact/hooks";

export const WIDE_QUERY = "(min-width: 64rem)";

/** Whether `query` matches now, following its changes. */
export function useMedia(query: string): boolean {
  const [matches, setMatches] = useState(() => window.matchMedia?.(query).matches ?? false);
  useEffect(() => {
    const media = window.matchMedia?.(query);
    if (!media) return;
    const update = () => setMatches(media.matches);
    update();
    media.addEventListener("change", update);
    return () => media.removeEventListener("change", update);
  }, [query]);
  return matches;
}

export const useWide = (): boolean => useMedia(WIDE_QUERY);
