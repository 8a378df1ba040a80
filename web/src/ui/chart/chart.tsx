// One chart: bar, line (areas when filled and stacked), pie or ring, drawn by the charting library in
// the theme's colours, with a text summary and a data table beside it for screen readers. Amounts go
// through the privacy-aware formatter, so tooltips, axes and the table show "R$ ••••" in privacy mode.
// The library is fetched on first draw (engine.ts), never by pages that draw no chart.
import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useMoney } from "../money";
import { chartColours, seriesColour, withAlpha, type ChartColours } from "./palette";
import type { Chart as ChartJs, ChartConfiguration } from "chart.js";

export type ChartKind = "bar" | "line" | "pie" | "ring";

export interface ChartSeries {
  label: string;
  values: (number | null)[];
  /** Position in the series palette; the series' own position when absent. */
  colour?: number;
  /** A dashed line (lines only). */
  dashed?: boolean;
  /** Filled below the line; filled series of a stacked chart pile up as areas. */
  fill?: boolean;
}

export interface ChartProps {
  kind: ChartKind;
  /** The chart's accessible name and the data table's caption. */
  title: string;
  labels: string[];
  /** Pie and ring take the first series, one value per label. */
  series: ChartSeries[];
  /** A sentence shown under the chart that says what it shows. */
  summary?: ComponentChildren;
  /** Legend texts in series order (slice order for pie and ring); false hides the legend. */
  legend?: string[] | false;
  stacked?: boolean;
  /** Pixels; the width follows the container. */
  height?: number;
  /** The values are amounts of money (the default) or plain numbers. */
  money?: boolean;
  /** Heading of the table's first column. */
  labelHeading?: string;
}

type Format = (x: number) => string;

function colourOf(s: ChartSeries, i: number, c: ChartColours): string {
  return seriesColour(c, s.colour ?? i);
}

function round(kind: ChartKind): boolean {
  return kind === "pie" || kind === "ring";
}

function buildConfig(p: ChartProps, c: ChartColours, fmt: Format, axis: Format): ChartConfiguration {
  if (round(p.kind)) {
    const values = (p.series[0]?.values ?? []).map((v) => v ?? 0);
    return {
      type: p.kind === "ring" ? "doughnut" : "pie",
      data: {
        labels: p.labels,
        datasets: [{ data: values, backgroundColor: values.map((_, i) => seriesColour(c, i)), borderColor: c.surface, borderWidth: 2 }],
      },
      options: {
        responsive: true,
        maintainAspectRatio: false,
        animation: false,
        plugins: { legend: { display: false }, tooltip: { callbacks: { label: (ctx) => `${ctx.label}: ${fmt(Number(ctx.raw))}` } } },
      },
    };
  }
  const stackedLines = p.stacked && p.kind === "line";
  return {
    type: p.kind === "bar" ? "bar" : "line",
    data: {
      labels: p.labels,
      datasets: p.series.map((s, i) => {
        const colour = colourOf(s, i, c);
        return {
          label: s.label,
          data: s.values,
          borderColor: colour,
          backgroundColor: p.kind === "bar" ? colour : s.fill ? withAlpha(colour, 0.35) : colour,
          borderDash: s.dashed ? [6, 4] : undefined,
          fill: s.fill ? (stackedLines && i > 0 && p.series[i - 1].fill ? "-1" : "origin") : false,
          stack: p.stacked ? (s.fill || p.kind === "bar" ? "pile" : "own-" + i) : "own-" + i,
          pointRadius: 0,
          pointHitRadius: 8,
          borderWidth: 2,
          tension: 0.2,
          spanGaps: false,
          borderRadius: p.kind === "bar" ? 4 : undefined,
        };
      }) as never,
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      animation: false,
      interaction: { mode: "index", intersect: false },
      scales: {
        x: { stacked: p.stacked, ticks: { color: c.muted, autoSkip: true, maxRotation: 0 }, grid: { display: false } },
        y: { stacked: p.stacked, beginAtZero: true, ticks: { color: c.muted, callback: (v) => axis(Number(v)) }, grid: { color: c.grid } },
      },
      plugins: {
        legend: { display: false },
        tooltip: { callbacks: { label: (ctx) => `${ctx.dataset.label}: ${ctx.raw === null ? "—" : fmt(Number(ctx.raw))}` } },
      },
    },
  };
}

/** Redraws when the theme (palette, mode) changes: the root's class and data attributes. */
function useThemeStamp(): number {
  const [stamp, setStamp] = useState(0);
  useEffect(() => {
    const watcher = new MutationObserver(() => setStamp((n) => n + 1));
    watcher.observe(document.documentElement, { attributes: true, attributeFilter: ["class", "style", "data-tema", "data-modo"] });
    return () => watcher.disconnect();
  }, []);
  return stamp;
}

let shared: Promise<typeof import("./engine")> | null = null;
function library() {
  shared ??= import("./engine");
  return shared;
}

/** Rows of the data table at most; a longer series is told by the summary alone. */
const TABLE_ROWS = 72;

export function Chart(p: ChartProps) {
  const money = useMoney();
  const isMoney = p.money ?? true;
  const fmt: Format = isMoney ? money : (x) => x.toLocaleString("pt-BR");
  const axis: Format = isMoney ? money.compact : (x) => x.toLocaleString("pt-BR");
  const canvas = useRef<HTMLCanvasElement>(null);
  const chart = useRef<ChartJs | null>(null);
  const [ready, setReady] = useState(false);
  const [failed, setFailed] = useState(false);
  const theme = useThemeStamp();
  const key = JSON.stringify([p.kind, p.labels, p.series, p.stacked, fmt(1), theme]);
  const colours = chartColours();

  useEffect(() => {
    let gone = false;
    library().then(
      ({ Chart: Library }) => {
        if (gone || !canvas.current) return;
        chart.current?.destroy();
        chart.current = new Library(canvas.current, buildConfig(p, chartColours(), fmt, axis));
        setReady(true);
      },
      () => !gone && setFailed(true),
    );
    return () => {
      gone = true;
    };
  }, [key]);
  useEffect(() => () => chart.current?.destroy(), []);

  const isRound = round(p.kind);
  const legend = p.legend === false ? [] : (p.legend ?? (isRound ? p.labels : p.series.map((s) => s.label)));
  const roundValues = isRound ? (p.series[0]?.values ?? []).map((v) => v ?? 0) : [];
  const roundTotal = roundValues.reduce((a, b) => a + b, 0);
  const share = (v: number) => (roundTotal > 0 ? Math.round((v / roundTotal) * 100) + "%" : "—");

  return (
    <figure class={"chart chart-" + p.kind} data-ready={ready ? "1" : undefined}>
      <div class="chart-box" style={{ height: (p.height ?? 240) + "px" }}>
        <canvas ref={canvas} role="img" aria-label={p.title} />
        {failed && <p class="muted small">Não foi possível desenhar o gráfico.</p>}
      </div>
      {legend.length > 0 && (
        <ul class="chart-legend" aria-hidden="true">
          {legend.map((text, i) => {
            const s = isRound ? undefined : p.series[i];
            const colour = isRound ? seriesColour(colours, i) : s ? colourOf(s, i, colours) : seriesColour(colours, i);
            return (
              <li key={i}>
                <span class={"swatch" + (s?.dashed ? " dashed" : "")} style={{ background: s?.dashed ? "transparent" : colour, borderColor: colour }} />
                <span class="chart-legend-text">{text}</span>
                {isRound && (
                  <span class="chart-legend-value">
                    {fmt(roundValues[i] ?? 0)} · {share(roundValues[i] ?? 0)}
                  </span>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {p.summary && <figcaption class="chart-summary muted small">{p.summary}</figcaption>}
      {p.labels.length <= TABLE_ROWS && (
        <table class="sr-only">
          <caption>{p.title}</caption>
          <thead>
            <tr>
              <th scope="col">{p.labelHeading ?? "Item"}</th>
              {isRound ? <th scope="col">Valor</th> : p.series.map((s, i) => <th key={i} scope="col">{s.label}</th>)}
              {isRound && <th scope="col">Parte</th>}
            </tr>
          </thead>
          <tbody>
            {p.labels.map((label, r) => (
              <tr key={r}>
                <th scope="row">{label}</th>
                {isRound ? (
                  <>
                    <td>{fmt(roundValues[r] ?? 0)}</td>
                    <td>{share(roundValues[r] ?? 0)}</td>
                  </>
                ) : (
                  p.series.map((s, i) => <td key={i}>{s.values[r] === null || s.values[r] === undefined ? "—" : fmt(s.values[r] as number)}</td>)
                )}
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </figure>
  );
}
