// SPDX-FileCopyrightText: 2026 the hello-world authors
// SPDX-License-Identifier: MIT

// Validates each CycloneDX JSON file named on the command line against the
// 1.5 schema with the library's strict validator, which also refuses an
// unknown SPDX licence id, and checks what the schema cannot: every purl
// parses and is written canonically (it reads back as the same text),
// every licence expression parses, and every LicenseRef- the file names
// is one of its component's licences, with a text. Exits 1 if any file
// fails.
import { readFileSync } from 'node:fs'
import { Validation, Spec } from '@cyclonedx/cyclonedx-library'
import { PackageURL } from 'packageurl-js'
import parse from 'spdx-expression-parse'

// The licence ids and LicenseRef-s of a parsed expression.
function names (node) {
  if (node.license) return [node.license]
  return [...names(node.left), ...names(node.right)]
}

// What the schema lets through in one component.
function problems (component) {
  const found = []
  const where = component['bom-ref'] || component.name
  if (component.purl !== undefined) {
    try {
      const canonical = PackageURL.fromString(component.purl).toString()
      if (canonical !== component.purl) {
        found.push(`${where}: purl ${component.purl} is written ${canonical} canonically`)
      }
    } catch (error) {
      found.push(`${where}: purl ${component.purl}: ${error.message}`)
    }
  }
  const defined = new Set()
  const expressions = []
  for (const entry of component.licenses || []) {
    if (entry.expression !== undefined) expressions.push(entry.expression)
    const name = entry.license?.name
    if (name?.startsWith('LicenseRef-')) {
      if (entry.license.text?.content) {
        defined.add(name)
      } else {
        found.push(`${where}: ${name} has no text`)
      }
    }
  }
  for (const property of component.properties || []) {
    if (property.name === 'hello-world:licence') expressions.push(property.value)
  }
  for (const expression of expressions) {
    let parsed
    try {
      parsed = parse(expression)
    } catch (error) {
      found.push(`${where}: licence expression "${expression}" does not parse`)
      continue
    }
    for (const name of names(parsed)) {
      if (name.startsWith('LicenseRef-') && !defined.has(name)) {
        found.push(`${where}: ${name} in "${expression}" is not defined with its text`)
      }
    }
  }
  return found
}

function * componentsOf (document) {
  if (document.metadata?.component) yield document.metadata.component
  const pending = [...(document.components || [])]
  while (pending.length > 0) {
    const component = pending.shift()
    yield component
    pending.push(...(component.components || []))
  }
}

const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot5)
let failed = false
for (const path of process.argv.slice(2)) {
  const text = readFileSync(path, 'utf8')
  const errors = await validator.validate(text)
  const found = [...componentsOf(JSON.parse(text))].flatMap(problems)
  if (errors === null && found.length === 0) {
    console.log(`valid   ${path}`)
  } else {
    failed = true
    const said = errors === null ? found.join('; ') : JSON.stringify(errors)
    console.log(`INVALID ${path}: ${said.slice(0, 600)}`)
  }
}
process.exit(failed ? 1 : 0)
