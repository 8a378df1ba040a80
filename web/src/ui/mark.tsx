// A payable's or account's mark: the bank's badge (catalogue colour and short name) or an icon on the
// record's colour. Faded when paid. Decoration only: its letters are drawn by CSS, so a button or row
// that holds a mark is named by its own text and label alone.
import {
  Baby, Bath, Bike, Car, CreditCard, Dumbbell, File, Gamepad2, Gift, GraduationCap, Heart, HeartPulse, House, Landmark,
  Laptop, Lightbulb, Package, Palette, PawPrint, Percent, PiggyBank, Pill, Plane, Receipt, Scale, Scissors, Shield,
  Shirt, ShoppingBag, ShoppingCart, Sparkles, Star, Target, TrendingUp, Tv, Utensils, Wallet, Wifi, Wrench,
} from "lucide-preact";
import type { LucideIcon } from "lucide-preact";
import { contrast, parseHex } from "../shell/theme/colour";

export interface MarkData {
  kind: "bank" | "icon" | "income";
  short?: string;
  color?: string;
  text?: string;
  icon?: string;
  initial?: string;
  faded?: boolean;
}

type Icon = LucideIcon;

// The icon keys records use (the category catalogue's, goals', institutions'), imported one by one so
// that the page carries only these.
const ICONS: Record<string, Icon> = {
  baby: Baby, bag: ShoppingBag, bath: Bath, bike: Bike, car: Car, cart: ShoppingCart, "credit-card": CreditCard,
  dumbbell: Dumbbell, file: File, gamepad: Gamepad2, gift: Gift, graduation: GraduationCap, heart: Heart,
  "heart-pulse": HeartPulse, home: House, landmark: Landmark, laptop: Laptop, lightbulb: Lightbulb, package: Package,
  palette: Palette, paw: PawPrint, percent: Percent, "piggy-bank": PiggyBank, pill: Pill, plane: Plane, scale: Scale,
  scissors: Scissors, shield: Shield, shirt: Shirt, sparkles: Sparkles, "trending-up": TrendingUp, tv: Tv,
  utensils: Utensils, wifi: Wifi, wrench: Wrench, target: Target, receipt: Receipt, wallet: Wallet, star: Star,
};

export function iconFor(key: string | undefined): Icon {
  return ICONS[key ?? ""] ?? Receipt;
}

/** The badge's text colour: the catalogue's when it reads well on the badge (4.5:1), else white or black,
 *  whichever reads better. */
export function readableOn(background: string | undefined, preferred: string | undefined): string | undefined {
  if (!background || !parseHex(background)) return preferred;
  if (preferred && parseHex(preferred) && contrast(background, preferred) >= 4.5) return preferred;
  return contrast(background, "#ffffff") >= contrast(background, "#000000") ? "#ffffff" : "#000000";
}

export function Mark({ mark, size = 36, faded }: { mark: MarkData; size?: number; faded?: boolean }) {
  const dim = faded ?? mark.faded;
  const style = { width: size + "px", height: size + "px", background: mark.kind === "income" ? undefined : mark.color, color: mark.kind === "bank" ? readableOn(mark.color, mark.text) : undefined };
  if (mark.kind === "income")
    return (
      <span class={"mark income" + (dim ? " faded" : "")} style={style} aria-hidden="true" data-text={mark.initial} />
    );
  if (mark.kind === "bank") {
    // Small marks (the month grid) keep two letters so the name never spills out of the badge.
    const short = size < 28 ? (mark.short ?? "").slice(0, 2) : mark.short;
    return (
      <span class={"mark bank" + (dim ? " faded" : "")} style={{ ...style, fontSize: Math.round(size * (size < 28 ? 0.45 : 0.34)) + "px" }} aria-hidden="true" data-text={short} />
    );
  }
  const Icon = iconFor(mark.icon);
  return (
    <span class={"mark icon" + (dim ? " faded" : "")} style={style} aria-hidden="true">
      <Icon size={Math.round(size * 0.5)} aria-hidden="true" />
    </span>
  );
}
