// Drives `bm mcp` with the official TypeScript SDK's stdio client, as a
// coding agent does: connect, list the tools, then run a plan of steps,
// each a tool call ({"name", "arguments"}) or a file to create first
// ({"touch": path}). Prints {"server", "tools", "results"} as JSON.
// Usage: node mcp_client.mjs <sdk folder> <bm> <plan as JSON>
import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import path from "node:path";

const [sdk, bm, planJson] = process.argv.slice(2);
const require = createRequire(path.join(sdk, "package.json"));
const { Client } = require("@modelcontextprotocol/sdk/client/index.js");
const { StdioClientTransport } = require("@modelcontextprotocol/sdk/client/stdio.js");

const client = new Client({ name: "brumlet-test", version: "1.0.0" });
const transport = new StdioClientTransport({ command: bm, args: ["mcp"], env: process.env });
await client.connect(transport);
const { tools } = await client.listTools();
const results = [];
for (const step of JSON.parse(planJson)) {
  if (step.touch) {
    writeFileSync(step.touch, "");
    continue;
  }
  results.push(await client.callTool({ name: step.name, arguments: step.arguments ?? {} }, undefined, { timeout: 120000 }));
}
console.log(JSON.stringify({ server: client.getServerVersion(), tools, results }));
await client.close();
