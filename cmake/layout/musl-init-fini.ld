/* SPDX-FileCopyrightText: 2026 the hello-world authors
   SPDX-License-Identifier: MIT */

/* The musl builds' start-up runs _init and _fini, which lld would put after
   all of .text: put them before it, on the page where the code start-up
   runs begins (the symbol order puts that code first in .text). */
SECTIONS
{
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
}
INSERT BEFORE .text;
