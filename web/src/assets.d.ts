// What esbuild's loaders give the face's imports of non-script files.
declare module "*.md" {
  const text: string;
  export default text;
}
declare module "*.css";

// The PDF library's worker, run on the page's own thread (attachments/pdf_pages.tsx).
declare module "pdfjs-dist/build/pdf.worker.mjs";
