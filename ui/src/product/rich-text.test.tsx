import { fireEvent, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const opened = vi.hoisted(() => [] as string[]);
vi.mock("../host/shell", () => ({ openExternal: async (url: string) => void opened.push(url) }));

import { RichText, sanitizeHtml } from "./rich-text";

describe("sanitizeHtml", () => {
  it.each([
    ["<p>ok<script>alert(1)</script></p>", "<p>ok</p>"],
    ['<img src="x" onerror="alert(1)">', '<img src="x">'],
    ['<a href="javascript:alert(1)">x</a>', "<a>x</a>"],
    ['<a href=" JaVaScRiPt:alert(1)">x</a>', "<a>x</a>"],
    ['<svg><script>alert(1)</script></svg>', ""],
    ['<p onclick="x()" style="color:red"><b>negrito</b></p>', '<p style="color:red"><b>negrito</b></p>'],
    ['<iframe src="https://evil"></iframe><form action="x"><input></form>', ""],
    ['<a href="https://site.example/x">link</a>', '<a href="https://site.example/x">link</a>'],
    ['<div style="background:url(javascript:alert(1))">x</div>', "<div>x</div>"],
    ['<div style="width: expression(alert(1))">x</div>', "<div>x</div>"],
  ])("%s", (hostile, clean) => {
    expect(sanitizeHtml(hostile)).toBe(clean);
  });
});

describe("RichText", () => {
  it("opens links outside and never follows them in the window", () => {
    const { container } = render(<RichText html={'<p><a href="https://site.example/a"><b>web</b></a> <a href="#top">in</a> <a href="file:///etc/passwd">f</a></p>'} />);
    const links = container.querySelectorAll("a");
    const results = [...links].map((link) => fireEvent.click(link.firstChild ?? link));
    expect(results).toEqual([false, false, false]);
    expect(opened).toEqual(["https://site.example/a"]);
  });
});
