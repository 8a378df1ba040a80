// The person's own logo: the image's centred square scaled to 96 × 96 and kept as a PNG data address.
export const LOGO_SIZE = 96;

export function logoFromFile(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const img = new Image();
    img.onload = () => {
      URL.revokeObjectURL(url);
      const side = Math.min(img.naturalWidth, img.naturalHeight);
      if (!side) return reject(new Error("Não foi possível ler essa imagem."));
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = LOGO_SIZE;
      const g = canvas.getContext("2d");
      if (!g) return reject(new Error("Não foi possível ler essa imagem."));
      g.drawImage(img, (img.naturalWidth - side) / 2, (img.naturalHeight - side) / 2, side, side, 0, 0, LOGO_SIZE, LOGO_SIZE);
      resolve(canvas.toDataURL("image/png"));
    };
    img.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error("Não foi possível ler essa imagem."));
    };
    img.src = url;
  });
}
