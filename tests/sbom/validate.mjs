// Validates each CycloneDX JSON file named on the command line against the
// 1.5 schema with the library's strict validator, which also refuses an
// unknown SPDX licence id. Exits 1 if any file fails.
import { readFileSync } from 'node:fs'
import { Validation, Spec } from '@cyclonedx/cyclonedx-library'

const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot5)
let failed = false
for (const path of process.argv.slice(2)) {
  const errors = await validator.validate(readFileSync(path, 'utf8'))
  if (errors === null) {
    console.log(`valid   ${path}`)
  } else {
    failed = true
    console.log(`INVALID ${path}: ${JSON.stringify(errors).slice(0, 600)}`)
  }
}
process.exit(failed ? 1 : 0)
