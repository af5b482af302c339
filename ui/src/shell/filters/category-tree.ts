// Pure helpers of the panel's category tree.
import { categoryChildren, categoryId, type CategoryNode } from "../../records/categories";

/** Ids of the nodes above the node with this id (outermost first); empty when it is not found. */
export function ancestorIds(tree: readonly CategoryNode[], id: string): string[] {
  const wanted = id.trim();
  if (!wanted) return [];
  const search = (nodes: readonly CategoryNode[], path: string[]): string[] | null => {
    for (const node of nodes) {
      const nodeId = categoryId(node);
      if (nodeId === wanted) return path;
      const found = search(categoryChildren(node), [...path, nodeId]);
      if (found) return found;
    }
    return null;
  };
  return (search(tree, []) ?? []).filter((ancestor) => ancestor !== "");
}
