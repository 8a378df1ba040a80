// A page for the browser tests only (never part of the built face): the interaction kit mounted on its
// own, each piece beside an output that shows what it reported. Engine calls (the money parser) go to
// `api/call/…` on the page's own origin, which the test forwards to a running `lorva serve`.
import { render } from "preact";
import { useState } from "preact/hooks";
import "../styles/app.css";
import { ToastArea } from "../ui/toast";
import { ConfirmHost, confirmDialog } from "../ui/confirm";
import { Dialog } from "../ui/dialog";
import { MoneyInput } from "../ui/money_input";
import { NumberInput } from "../ui/number_input";
import { Select, type SelectOption } from "../ui/select";

const FRUITS: SelectOption[] = [
  { value: "abacate", label: "Abacate", group: "Com A" },
  { value: "acai", label: "Açaí", group: "Com A" },
  { value: "amora", label: "Amora", group: "Com A" },
  { value: "banana", label: "Banana" },
  { value: "cereja", label: "Cereja", disabled: true },
  { value: "caju", label: "Caju" },
  { value: "damasco", label: "Damasco" },
];

function FormDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const [name, setName] = useState("");
  return (
    <Dialog open={open} onClose={onClose} title="Formulário" dirty={name !== ""}>
      <label class="field">
        Nome
        <input value={name} onInput={(e) => setName(e.currentTarget.value)} />
      </label>
    </Dialog>
  );
}

function Kit() {
  const [money, setMoney] = useState(0);
  const [count, setCount] = useState(1);
  const [fruit, setFruit] = useState("banana");
  const [form, setForm] = useState(false);
  const [notice, setNotice] = useState(false);
  const [answers, setAnswers] = useState<string[]>([]);
  const askTwice = () => {
    for (const title of ["Primeira pergunta?", "Segunda pergunta?"])
      void confirmDialog(title).then((yes) => setAnswers((a) => [...a, `${title} ${yes ? "sim" : "não"}`]));
  };
  return (
    <main class="content">
      <h1>Kit</h1>
      <section class="card">
        <label for="valor">Valor</label> <MoneyInput id="valor" value={money} onChange={setMoney} />
        <output id="money-value">{String(money)}</output>
      </section>
      <section class="card">
        <label for="parcelas">Parcelas</label> <NumberInput id="parcelas" value={count} onChange={setCount} min={1} max={12} suffix="vezes" />
        <output id="number-value">{String(count)}</output>
      </section>
      <section class="card">
        <span>Fruta</span> <Select ariaLabel="Fruta" value={fruit} onChange={setFruit} options={FRUITS} />
        <output id="select-value">{fruit}</output>
      </section>
      <section class="card">
        <button class="btn" onClick={() => setForm(true)}>
          Abrir formulário
        </button>{" "}
        <button class="btn" onClick={() => setNotice(true)}>
          Abrir aviso
        </button>{" "}
        <button class="btn" onClick={askTwice}>
          Duas perguntas
        </button>
        <output id="dialog-state">{form ? "formulário aberto" : notice ? "aviso aberto" : "fechado"}</output>
        <ol id="answers">
          {answers.map((a) => (
            <li key={a}>{a}</li>
          ))}
        </ol>
      </section>
      <FormDialog open={form} onClose={() => setForm(false)} />
      <Dialog open={notice} onClose={() => setNotice(false)} title="Aviso">
        <p>Nada para preencher aqui.</p>
      </Dialog>
      <ToastArea />
      <ConfirmHost />
    </main>
  );
}

render(<Kit />, document.getElementById("root")!);
