// What the frame offers the pages below it: opening the search (the command palette).
import { createContext } from "preact";

export interface Frame {
  openSearch: () => void;
}

export const FrameContext = createContext<Frame>({ openSearch: () => {} });
