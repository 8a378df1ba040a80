// Runs inline before any style applies: paints the palette, mode and user colour of the last start.
(function () {
  var d = document.documentElement;
  d.lang = "pt-BR";
  d.setAttribute("data-tema", "marinho");
  d.setAttribute("data-modo", "claro");
  try {
    var s = window.localStorage;
    var tema = s.getItem("lorva:tema");
    if (["marinho", "petroleo", "grafite", "roxo", "cafe"].indexOf(tema) >= 0) d.setAttribute("data-tema", tema);
    var modo = s.getItem("lorva:modo");
    if (modo !== "claro" && modo !== "escuro") {
      modo = window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)").matches ? "escuro" : "claro";
    }
    d.setAttribute("data-modo", modo);
    if (modo === "escuro") d.classList.add("dark");
    var cor = JSON.parse(s.getItem("lorva:cor") || "null");
    var vars = cor && cor[modo];
    if (vars) for (var k in vars) if (Object.prototype.hasOwnProperty.call(vars, k)) d.style.setProperty("--" + k, vars[k]);
  } catch (e) {
    // Storage unavailable or unreadable: the default palette and the system mode apply.
  }
})();
