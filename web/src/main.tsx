// Module start: render the root into #root.
import { render } from "preact";
import { Root } from "./shell/root";
import "./styles/app.css";
import "./styles/registry.css";
import "./styles/plan_pages.css";
import "./styles/bills.css";
import "./styles/attachments.css";
import "./styles/settings.css";
import "./styles/update.css";
import "./reconcile/reconcile.css";

render(<Root />, document.getElementById("root")!);
