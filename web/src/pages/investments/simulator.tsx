// The compound-interest simulator: six inputs, the engine's figures for the last month, the yearly
// chart and how long it takes to reach an amount.
import { useState } from "preact/hooks";
import { useView } from "../../ui/data";
import { Card, Stat } from "../../ui/controls";
import { MoneyInput } from "../../ui/money_input";
import { NumberInput } from "../../ui/number_input";
import { Segments, useMoney, type Segment } from "../../ui/money";
import { Chart } from "../../ui/chart";
import type { InvestmentsView } from "./investments_page";

interface SimulatorAnswer {
  input: { years: number };
  notes: { field: string; text: string }[];
  final: number;
  invested: number;
  interest: number;
  interestHint: string;
  real: number;
  realHint: Segment[];
  chart: { labels: string[]; invested: number[]; interest: number[]; real: number[] };
  targetText: string;
}

export function Simulator({ defaults }: { defaults: InvestmentsView["defaults"] }) {
  const money = useMoney();
  const [input, setInput] = useState({ initial: defaults.initial, monthly: defaults.monthly, annualRate: defaults.annualRate, years: defaults.years, inflation: defaults.inflation, growth: defaults.growth, target: defaults.target });
  const set = (patch: Partial<typeof input>) => setInput((i) => ({ ...i, ...patch }));
  const { data: sim, error } = useView<SimulatorAnswer>("simulateCompound", input);
  const note = (field: string) => sim?.notes.find((n) => n.field === field)?.text;
  const NumberField = ({ id, label, field, suffix, step, min, max }: { id: string; label: string; field: "annualRate" | "years" | "inflation" | "growth"; suffix: string; step: number; min?: number; max?: number }) => (
    <div class="field">
      <label for={id}>{label}</label>
      <NumberInput id={id} value={input[field]} onChange={(v) => set({ [field]: v })} suffix={suffix} step={step} min={min} max={max} />
      {note(field) && <span class="hint warn-text">{note(field)}</span>}
    </div>
  );
  return (
    <Card title="Simulador de juros compostos" subtitle="Veja o efeito do tempo e dos aportes. Valores brutos, antes do IR; valores reais descontam a inflação." class="simulator">
      <div class="sim-inputs">
        <div class="field">
          <label for="sim-initial">Valor inicial</label>
          <MoneyInput id="sim-initial" value={input.initial} onChange={(initial) => set({ initial })} />
        </div>
        <div class="field">
          <label for="sim-monthly">Aporte mensal</label>
          <MoneyInput id="sim-monthly" value={input.monthly} onChange={(monthly) => set({ monthly })} />
        </div>
        {NumberField({ id: "sim-rate", label: "Taxa anual", field: "annualRate", suffix: "%", step: 0.1, min: -99.99 })}
        {NumberField({ id: "sim-years", label: "Prazo", field: "years", suffix: "anos", step: 1, min: 1, max: 60 })}
        {NumberField({ id: "sim-inflation", label: "Inflação anual", field: "inflation", suffix: "%", step: 0.1, min: -99.99 })}
        {NumberField({ id: "sim-growth", label: "Aumento do aporte/ano", field: "growth", suffix: "%", step: 0.1, min: -100 })}
      </div>
      {error && <p class="field-error" role="alert">{error}</p>}
      {sim && (
        <>
          <div class="stats" aria-live="polite">
            <Stat label="Valor final" value={money(sim.final)} hint="Bruto, antes do IR" />
            <Stat label="Total investido" value={money(sim.invested)} />
            <Stat label="Ganho em juros" value={money(sim.interest)} hint={sim.interestHint} tone="good" />
            <Stat label="Valor real (hoje)" value={money(sim.real)} hint={<Segments parts={sim.realHint} />} />
          </div>
          <Chart
            kind="line"
            stacked
            title="Evolução por ano: dinheiro investido, juros acumulados e valor real"
            labels={sim.chart.labels}
            labelHeading="Ano"
            series={[
              { label: "Investido", values: sim.chart.invested, fill: true, colour: 0 },
              { label: "Juros", values: sim.chart.interest, fill: true, colour: 1 },
              { label: "Valor real", values: sim.chart.real, dashed: true, colour: 4 },
            ]}
            legend={["Dinheiro investido", "Juros acumulados", "Valor real (sem inflação)"]}
            height={260}
            summary={`Em ${sim.input.years} ${sim.input.years === 1 ? "ano" : "anos"}: ${money(sim.invested)} investidos viram ${money(sim.final)}, ou ${money(sim.real)} em dinheiro de hoje.`}
          />
          <div class="field target">
            <label for="sim-target">Quanto tempo até juntar</label>
            <MoneyInput id="sim-target" value={input.target} onChange={(target) => set({ target })} />
            <p class="target-answer" aria-live="polite">
              {sim.targetText}
            </p>
          </div>
        </>
      )}
    </Card>
  );
}
