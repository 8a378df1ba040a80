// The small Markdown the legal texts use: headings (#, ##, ###), list items ("- ", indented ones nest
// under the previous item), paragraphs and **bold** spans. Nothing else is interpreted.
import type { ComponentChildren, VNode } from "preact";

export type Block =
  | { kind: "heading"; level: 1 | 2 | 3; text: string }
  | { kind: "paragraph"; text: string }
  | { kind: "list"; items: ListItem[] };
export interface ListItem {
  text: string;
  children: ListItem[];
}

/** The blocks of a Markdown text. */
export function parseMarkdown(source: string): Block[] {
  const blocks: Block[] = [];
  let paragraph: string[] = [];
  let list: ListItem[] | null = null;
  const flush = () => {
    if (paragraph.length) blocks.push({ kind: "paragraph", text: paragraph.join(" ") });
    paragraph = [];
  };
  for (const raw of source.replace(/\r\n?/g, "\n").split("\n")) {
    const line = raw.trimEnd();
    const heading = /^(#{1,3})\s+(.*)$/.exec(line);
    const item = /^(\s*)- (.*)$/.exec(line);
    if (!line.trim()) {
      flush();
      list = null;
    } else if (heading) {
      flush();
      list = null;
      blocks.push({ kind: "heading", level: heading[1].length as 1 | 2 | 3, text: heading[2] });
    } else if (item) {
      flush();
      if (!list) blocks.push({ kind: "list", items: (list = []) });
      const entry = { text: item[2], children: [] };
      if (item[1].length > 0 && list.length) list[list.length - 1].children.push(entry);
      else list.push(entry);
    } else {
      list = null;
      paragraph.push(line.trim());
    }
  }
  flush();
  return blocks;
}

/** Text with **bold** spans as <strong>. */
export function inline(text: string): ComponentChildren[] {
  return text.split(/(\*\*[^*]+\*\*)/).map((part, i) =>
    part.startsWith("**") && part.endsWith("**") && part.length > 4 ? <strong key={i}>{part.slice(2, -2)}</strong> : part,
  );
}

function renderList(items: ListItem[]): VNode {
  return (
    <ul>
      {items.map((item, i) => (
        <li key={i}>
          {inline(item.text)}
          {item.children.length ? renderList(item.children) : null}
        </li>
      ))}
    </ul>
  );
}

export function Markdown({ blocks }: { blocks: Block[] }) {
  return (
    <div class="markdown">
      {blocks.map((b, i) => {
        if (b.kind === "heading") {
          const H = b.level === 1 ? "h2" : b.level === 2 ? "h3" : "h4";
          return <H key={i}>{inline(b.text)}</H>;
        }
        if (b.kind === "list") return <div key={i}>{renderList(b.items)}</div>;
        return <p key={i}>{inline(b.text)}</p>;
      })}
    </div>
  );
}
