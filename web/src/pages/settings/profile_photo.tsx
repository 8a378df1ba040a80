// "Foto de perfil": the chosen image's centred square, reduced to at most 256 pixels and stored as a JPEG
// in the profile. It stays on this device and in the backup.
import { useState } from "preact/hooks";
import { call } from "../../bridge/bridge";

const UNREADABLE = "Não deu para abrir essa imagem. Escolha outra foto.";
const NOTE = "A foto fica só neste aparelho e no seu backup. Ela não vai para a Dalvi.";

/** The centred square of the image, at min(256, side) pixels, as a JPEG data address of quality 0.86. */
async function reduced(file: File): Promise<string> {
  const image = await createImageBitmap(file);
  try {
    const side = Math.min(image.width, image.height);
    if (!side) throw new Error(UNREADABLE);
    const size = Math.min(256, side);
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = size;
    const context = canvas.getContext("2d")!;
    context.drawImage(image, (image.width - side) / 2, (image.height - side) / 2, side, side, 0, 0, size, size);
    return canvas.toDataURL("image/jpeg", 0.86);
  } finally {
    image.close();
  }
}

export function ProfilePhoto({ photo, name }: { photo: string; name: string }) {
  const [status, setStatus] = useState<{ text: string; bad?: boolean }>({ text: NOTE });
  const save = async (value: string, done: string) => {
    try {
      await call("saveProfile", { patch: { photo: value } });
      setStatus({ text: done });
    } catch (e) {
      setStatus({ text: e instanceof Error ? e.message : String(e), bad: true });
    }
  };
  const choose = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = "";
    if (!file) return;
    setStatus({ text: "Preparando a foto…" });
    let data: string;
    try {
      data = await reduced(file);
    } catch {
      return setStatus({ text: UNREADABLE, bad: true });
    }
    await save(data, "Foto atualizada.");
  };
  return (
    <div class="profile-photo">
      {photo ? <img class="avatar big" src={photo} alt="Sua foto" width={72} height={72} /> : <span class="avatar big" aria-hidden="true">{(name || "V").slice(0, 1).toUpperCase()}</span>}
      <div>
        <label class="btn">
          {photo ? "Trocar foto" : "Adicionar foto"}
          <input class="visually-hidden-file" type="file" accept="image/*" onChange={(e) => void choose(e.currentTarget)} />
        </label>
        {photo && (
          <button type="button" class="btn ghost" onClick={() => void save("", "Foto removida.")}>
            Remover
          </button>
        )}
        <p class={"small " + (status.bad ? "tone-bad" : "muted")} role="status">
          {status.text}
        </p>
      </div>
    </div>
  );
}
