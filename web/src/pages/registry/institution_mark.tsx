// An institution's mark (bank badge, icon, or the person's own image) and its detail line, whose
// amounts go through the privacy-aware formatter.
import { Mark } from "../../ui/mark";
import { useMoney } from "../../ui/money";
import type { DetailPart, InstitutionMarkData } from "./registry_types";

export function InstitutionMark({ mark, size = 36 }: { mark: InstitutionMarkData; size?: number }) {
  if (mark.kind === "logo") return <img class="mark logo" src={mark.src} width={size} height={size} alt="" />;
  return <Mark mark={mark} size={size} />;
}

export function Details({ parts }: { parts: DetailPart[] }) {
  const money = useMoney();
  return <>{parts.map((p) => ("m" in p ? money(p.m) : "c" in p ? money.compact(p.c) : p.t)).join("")}</>;
}
