// The dialog: a bottom sheet below 640 px, a centred card above. Every way to close (button, backdrop,
// Escape on the top-most, the browser's back, a downward swipe) goes through one request, which asks
// "Descartar alterações?" first when the form is dirty. Each open dialog owns one history entry marked
// with its depth, so the back action closes dialogs before it leaves the page. Focus goes in, Tab stays
// in, and focus returns to the opener.
import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { X } from "lucide-preact";
import { Layer } from "./layer";
import { confirmDialog, confirmPending, answerConfirm } from "./confirm";
import { focusables, inertOutside, rememberFocus, trapTab } from "./focus";

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: string;
  footer?: ComponentChildren;
  wide?: boolean;
  dirty?: boolean;
  onSubmit?: () => void;
  required?: boolean;
  children: ComponentChildren;
}

interface Entry {
  request: () => Promise<boolean>; // resolves whether it closed
}
const stack: Entry[] = [];
let locked = () => false;

/** The app tells the dialogs when it is locked (the back action then changes nothing). */
export function setLockedProbe(probe: () => boolean): void {
  locked = probe;
}

/** Whether any dialog is open (shortcuts stay quiet then). */
export function dialogOpen(): boolean {
  return stack.length > 0 || confirmPending();
}

const depthOf = (state: unknown) => (state && typeof state === "object" && "dialogDepth" in state ? Number((state as { dialogDepth: number }).dialogDepth) : 0);

if (typeof window !== "undefined")
  window.addEventListener("popstate", async (e) => {
    const depth = depthOf(e.state);
    if (confirmPending() || locked()) {
      if (confirmPending()) answerConfirm(false);
      if (stack.length > depth) history.pushState({ dialogDepth: stack.length }, "");
      return;
    }
    const refused: number[] = [];
    for (let i = stack.length - 1; i >= depth; i--) {
      if (!(await stack[i].request())) refused.push(i);
    }
    if (refused.length)
      setTimeout(() => {
        for (let d = depth + 1; d <= stack.length; d++) history.pushState({ dialogDepth: d }, "");
      }, 80);
  });

const SWIPE_CLOSE_PX = 110;
const SWIPE_CLOSE_SPEED = 0.6;

export function Dialog(props: DialogProps) {
  return props.open ? <OpenDialog {...props} /> : null;
}

let titles = 0;

function OpenDialog({ onClose, title, footer, wide, dirty, onSubmit, required, children }: DialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  // Dialogs stack (a detail sheet under its editor): each names itself by its own title.
  const [titleId] = useState(() => "dialog-title-" + ++titles);
  const latest = useRef({ dirty, onClose, required });
  latest.current = { dirty, onClose, required };
  const asking = useRef(false);
  const entry = useRef<Entry | null>(null);
  const closedByBack = useRef(false);

  const request = async (): Promise<boolean> => {
    const { dirty: isDirty, onClose: close, required: isRequired } = latest.current;
    if (isRequired || asking.current) return false;
    if (isDirty) {
      asking.current = true;
      const yes = await confirmDialog("Descartar alterações?", { text: "O que você preencheu será perdido.", confirmLabel: "Descartar", danger: true });
      asking.current = false;
      if (!yes) return false;
    }
    close();
    return true;
  };
  const requestFromUi = async () => {
    if (await request()) closedByBack.current = false;
  };

  // Before the first paint: a key pressed the moment the dialog shows (Escape, Tab) must already find
  // the focus inside it and the dialog on the stack.
  useLayoutEffect(() => {
    const restore = rememberFocus();
    const me: Entry = {
      request: async () => {
        closedByBack.current = true;
        const closed = await request();
        if (!closed) closedByBack.current = false;
        return closed;
      },
    };
    entry.current = me;
    stack.push(me);
    history.pushState({ dialogDepth: stack.length }, "");
    const uninert = inertOutside(panel.current!);
    const first =
      panel.current!.querySelector<HTMLElement>("[data-autofocus]") ??
      focusables(panel.current!).find((el) => el.matches("input:not([type=checkbox]):not([type=radio]):not([type=range]):not([type=file]):not([readonly]), textarea, select"));
    (first ?? panel.current!).focus();
    return () => {
      const at = stack.indexOf(me);
      if (at >= 0) stack.splice(at, 1);
      uninert();
      // Closed by itself: take back its history entry.
      if (!closedByBack.current && depthOf(history.state) > stack.length) history.back();
      setTimeout(restore, 0);
    };
  }, []);

  const onKey = (e: KeyboardEvent) => {
    if (e.key === "Escape" && entry.current === stack[stack.length - 1] && !e.defaultPrevented) {
      e.preventDefault();
      e.stopPropagation();
      void requestFromUi();
    } else trapTab(e, panel.current!);
  };

  // Downward swipe on the sheet.
  const drag = useRef<{ y: number; t: number; on: boolean; fromHandle: boolean } | null>(null);
  const onTouchStart = (e: TouchEvent) => {
    if (required || window.innerWidth >= 640) return;
    const target = e.target as HTMLElement;
    const body = panel.current!.querySelector(".dialog-body") as HTMLElement;
    const fromHandle = !!target.closest(".sheet-handle, .dialog-head");
    if (target.closest("input[type=range], [data-no-swipe]")) return;
    if (!fromHandle && body.scrollTop > 0) return;
    drag.current = { y: e.touches[0].clientY, t: performance.now(), on: false, fromHandle };
  };
  const onTouchMove = (e: TouchEvent) => {
    const d = drag.current;
    if (!d) return;
    const dy = e.touches[0].clientY - d.y;
    if (!d.on && dy < -4) return void (drag.current = null);
    if (!d.on && dy > 10) d.on = true;
    if (d.on) panel.current!.style.transform = `translateY(${Math.max(0, dy - 10)}px)`;
  };
  const onTouchEnd = (e: TouchEvent) => {
    const d = drag.current;
    drag.current = null;
    if (!d?.on) return;
    const dy = e.changedTouches[0].clientY - d.y;
    const speed = dy / Math.max(1, performance.now() - d.t);
    const el = panel.current!;
    if (dy > SWIPE_CLOSE_PX || speed > SWIPE_CLOSE_SPEED) {
      el.style.transform = "translateY(100%)";
      setTimeout(async () => {
        if (!(await request())) el.style.transform = "";
      }, 170);
    } else {
      el.style.transition = "transform 180ms ease";
      el.style.transform = "";
      setTimeout(() => (el.style.transition = ""), 180);
    }
  };
  const onScroll = () => {
    if (drag.current && !drag.current.fromHandle) drag.current = null;
  };

  const body = onSubmit ? (
    <form
      class="dialog-body"
      noValidate
      onScroll={onScroll}
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      {children}
      <button type="submit" hidden />
    </form>
  ) : (
    <div class="dialog-body" onScroll={onScroll}>
      {children}
    </div>
  );

  return (
    <Layer>
      <div class="overlay dialog-overlay" onPointerDown={(e) => e.target === e.currentTarget && void requestFromUi()}>
        <div
          class={"dialog panel" + (wide ? " wide" : "")}
          role="dialog"
          aria-modal="true"
          aria-labelledby={titleId}
          tabIndex={-1}
          ref={panel}
          onKeyDown={onKey}
          onTouchStart={onTouchStart}
          onTouchMove={onTouchMove}
          onTouchEnd={onTouchEnd}
        >
          {!required && <div class="sheet-handle" aria-hidden="true" />}
          <div class="dialog-head">
            <h2 id={titleId}>{title}</h2>
            {!required && (
              <button class="icon-btn" aria-label="Fechar" title="Fechar" onClick={() => void requestFromUi()}>
                <X size={18} aria-hidden="true" />
              </button>
            )}
          </div>
          {body}
          {footer && <div class="dialog-foot">{footer}</div>}
        </div>
      </div>
    </Layer>
  );
}
