// What esbuild's loaders give the face's imports of non-script files.
declare module "*.md" {
  const text: string;
  export default text;
}
declare module "*.css";
