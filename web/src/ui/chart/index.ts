// The chart wrapper: import from here. The charting library itself loads on the first draw.
export { Chart, type ChartKind, type ChartProps, type ChartSeries } from "./chart";
export { chartColours, seriesColour, withAlpha, type ChartColours } from "./palette";
