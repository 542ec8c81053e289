# Turns bench/run.sh's raw results into one table, with the targets checked
# below it. Input lines: "engine RUNTIME DEPTH NAME NS" (NS may be
# "skipped: why"), "pass classic DEPTH game|floor INSTRUCTIONS", "memory
# classic DEPTH game|floor KIB", "count classic DEPTH NAME INSTRUCTIONS"
# (per call; per sprite for update_everything), "sheetmem RUNTIME DEPTH NAME
# VALUE" (engine_bench --sheet-memory).
{
  kind = $1; rt = $2; d = $3; name = $4
  value = $5
  for (i = 6; i <= NF; ++i) value = value " " $i
  # Engine figures come from several runs: keep the fastest; a skip stays.
  if (kind == "engine" && (kind, rt, d, name) in v) {
    old = v[kind, rt, d, name]
    if (skipped(old) || (!skipped(value) && num(old) <= num(value))) value = old
  }
  v[kind, rt, d, name] = value
  if (kind == "engine" && !((rt, name) in seen)) {
    seen[rt, name] = 1
    order[rt, ++count[rt]] = name
  }
}

function num(x) { return x + 0 }
# The box test at the same placement as pixel test `name` (pp_.../PLACE).
function bb_beside(name) { sub(/^[^\/]*\//, "", name); return "bb_collision/" name }
# Benchmarks that time N sprites per call, N being the name's last part.
function per_item(name) { return name ~ /^(update_everything|sheet_update|sheet\/further_sprites)\/[0-9]+$/ }
function items(name,    k, part) { k = split(name, part, "/"); return part[k] + 0 }
function skipped(x) { return x ~ /^skipped/ || x == "" }
function ns(x) {
  if (skipped(x)) return "skipped"
  x = num(x)
  if (x >= 100000) return sprintf("%.0fk", x / 1000)
  if (x >= 100) return sprintf("%.0f", x)
  return sprintf("%.1f", x)
}
function cell(s) { return sprintf(" %15s", s) }
function row(label, cells) { printf "%-36s%s\n", label, cells }
function rule() { print "------------------------------------------------------------------------------------------------------" }
function ratio(a, b) { return b > 0 ? a / b : 0 }
function times(q) { return sprintf(q < 0.1 ? "%.3fx" : "%.2fx", q) }
function note(ok, text) {
  verdict[++verdicts] = (ok ? "met   " : "MISSED") "  " text
}

BEGIN { FS = " " }

END {
  nd = split(depths, D, " ")
  nr = split(runtimes, R, " ")
  header = ""
  for (i = 1; i <= nd; ++i) header = header cell(D[i] " bpp")
  rule()
  row("", header)

  worst_pp_classic = 0
  for (j = 1; j <= nr; ++j) {
    rt = R[j]
    rule()
    row((rt == "classic" ? "classic SDL 1.2" : "sdl12-compat") ": ns per call", "")
    row("  (pixel tests: x bb_collision there)", "")
    for (k = 1; k <= count[rt]; ++k) {
      name = order[rt, k]
      cells = ""
      for (i = 1; i <= nd; ++i) {
        x = v["engine", rt, D[i], name]
        s = ns(x)
        n = 1
        if (per_item(name)) { n = items(name); s = skipped(x) ? s : ns(num(x) / n) }
        if (name ~ /^pp_/ && !skipped(x)) {
          f = v["engine", rt, D[i], bb_beside(name)]
          if (!skipped(f)) s = s " " times(ratio(num(x), num(f)))
        }
        cells = cells cell(s)
      }
      label = name
      if (per_item(name)) label = name " /sprite"
      row(label, cells)
    }
    # Cost per sprite from 100 to 10,000 sprites.
    cells = ""
    worst = 0
    for (i = 1; i <= nd; ++i) {
      a = v["engine", rt, D[i], "update_everything/100"]
      b = v["engine", rt, D[i], "update_everything/10000"]
      if (skipped(a) || skipped(b)) { cells = cells cell("-"); continue }
      q = ratio(num(b) / 10000, num(a) / 100)
      if (q > worst) worst = q
      cells = cells cell(sprintf("%.2fx", q))
    }
    row("update_everything 10000 vs 100", cells)
    note(worst <= 1.2, sprintf("update_everything per sprite, 10,000 vs 100 sprites <= 1.20x (%s; worst %.2fx in time)", rt, worst))

    # Sprites of one sheet.
    cells = ""; worst = 0
    for (i = 1; i <= nd; ++i) {
      a = v["engine", rt, D[i], "sheet_update/100"]; b = v["engine", rt, D[i], "sheet_update/10000"]
      if (skipped(a) || skipped(b)) { cells = cells cell("-"); worst = 99; continue }
      q = ratio(num(b) / 10000, num(a) / 100)
      if (q > worst) worst = q
      cells = cells cell(sprintf("%.2fx", q))
    }
    row("sheet_update 10000 vs 100", cells)
    note(worst <= 1.1, sprintf("update_everything per sprite of one sheet, 10,000 vs 100 <= 1.10x (%s; worst %.2fx)", rt, worst))
    cells = ""; worst = 0; cells2 = ""; worst2 = 0
    for (i = 1; i <= nd; ++i) {
      f = v["engine", rt, D[i], "sheet/first_sprite"]; l = v["engine", rt, D[i], "sheet/load_bmp_display_format"]
      m = v["engine", rt, D[i], "sheet/further_sprites/1000"]
      if (skipped(f) || skipped(l) || skipped(m)) { cells = cells cell("-"); cells2 = cells2 cell("-"); worst = worst2 = 99; continue }
      # The targets are set for 8, 16 and 32 bpp; 24 is shown.
      q = ratio(num(f), num(l)); if (q > worst && D[i] != 24) worst = q
      cells = cells cell(sprintf("%.2fx", q))
      q = ratio(num(m) / 1000, num(f)); if (q > worst2 && D[i] != 24) worst2 = q
      cells2 = cells2 cell(sprintf("%.4fx", q))
    }
    row("sheet first sprite vs SDL load", cells)
    row("sheet further vs first sprite", cells2)
    note(worst <= 1.3, sprintf("first sprite of a 256-frame sheet (load and cut) <= 1.3x SDL_LoadBMP + SDL_DisplayFormat at 8, 16 and 32 bpp (%s; worst %.2fx)", rt, worst))
    note(worst2 <= 0.002, sprintf("a further sprite from the loaded ZKSheet <= 1/500 of the first at 8, 16 and 32 bpp (%s; worst %.4fx = 1/%.0f)", rt, worst2, worst2 > 0 ? 1 / worst2 : 0))

    # The pixel test beside the box test at the same placement: the game's
    # bat and ball, and the 64 x 64 pair overlapping by half.
    worst = 0; worst64 = 0
    for (i = 1; i <= nd; ++i)
      for (k = 1; k <= count[rt]; ++k) {
        name = order[rt, k]
        if (name !~ /^pp_collision\/(hit|corner_miss|pair64_hit|pair64_miss)$/) continue
        x = v["engine", rt, D[i], name]; f = v["engine", rt, D[i], bb_beside(name)]
        q = (skipped(x) || skipped(f)) ? 99 : ratio(num(x), num(f))
        if (name ~ /pair64/) { if (q > worst64) worst64 = q }
        else if (q > worst) worst = q
      }
    note(worst <= 8, sprintf("pp_collision, hit and corner_miss, <= 8x bb_collision at every depth (%s; worst %.2fx)", rt, worst))
    note(worst64 <= 12, sprintf("pp_collision, 64 x 64 pair overlapping by half, <= 12x bb_collision at every depth (%s; worst %.2fx)", rt, worst64))
  }

  # Memory of sprites of one sheet.
  rule()
  row("sprites of one 256-frame sheet: memory", "")
  split("further_sprite_rss_bytes further_sprite_heap_bytes first_sprite_kib heap_left_bytes resident_left_kib", M, " ")
  worst = 0
  for (j = 1; j <= nr; ++j) {
    for (k = 1; k <= 5; ++k) {
      cells = ""
      for (i = 1; i <= nd; ++i) {
        x = v["sheetmem", R[j], D[i], "sheet_memory/" M[k]]
        cells = cells cell(x == "" ? "-" : x)
        if (M[k] ~ /^further_sprite/ && (x == "" || num(x) > worst)) worst = x == "" ? 1e9 : num(x)
      }
      row((R[j] == "classic" ? "classic " : "compat ") M[k], cells)
    }
  }
  note(worst <= 1024, sprintf("memory per further sprite of a 256-frame sheet <= 1 KiB (worst %d bytes)", worst))

  # A frame's mask (heap, allocator overhead included, and its pointer),
  # the same at every depth and on both runtimes: one column, the worst.
  rule()
  row("a frame's mask: bytes (bound: w*h/8 + 64)", "")
  split("10x10 8x40 16x16 64x64 65x65 1x200 200x1 3x333", S, " ")
  over = -1e9; have = 0
  for (k = 1; k <= 8; ++k) {
    split(S[k], wh, "x")
    bound = int((wh[1] * wh[2] + 7) / 8) + 64
    most = -1
    for (j = 1; j <= nr; ++j)
      for (i = 1; i <= nd; ++i) {
        x = v["sheetmem", R[j], D[i], "mask_memory/" S[k]]
        if (x != "" && num(x) > most) most = num(x)
      }
    if (most < 0) { row("  " S[k], cell("-")); continue }
    have = 1
    row("  " S[k], cell(most) cell("bound " bound))
    if (most - bound > over) over = most - bound
  }
  note(have && over <= 0, sprintf("a frame's mask <= 1 bit a pixel + 64 bytes (worst %d bytes %s the bound)", over < 0 ? -over : over, over <= 0 ? "under" : "over"))

  # Instructions per call: the same work, whatever the caches do.
  rule()
  row("classic SDL 1.2: instructions per call", "")
  row("  (callgrind; pixel tests: x bb_collision there)", "")
  nc = split("lock_floor bb_collision/hit pp_collision/hit pp_collision/corner_miss bb_collision/pair64_hit pp_collision/pair64_hit pp_collision/pair64_miss update_everything/100 update_everything/10000 sheet_update/100 sheet_update/10000 sheet/first_sprite sheet/first_sprite_all_frames", C, " ")
  for (k = 1; k <= nc; ++k) {
    cells = ""
    for (i = 1; i <= nd; ++i) {
      x = num(v["count", "classic", D[i], C[k]])
      s = sprintf("%d", x)
      # Both bat-and-ball placements beside the box test's hit (it costs the
      # same at either), the pair beside its own.
      bb = C[k] ~ /pair64/ ? "bb_collision/pair64_hit" : "bb_collision/hit"
      if (C[k] ~ /^pp_/) s = s " " times(ratio(x, num(v["count", "classic", D[i], bb])))
      cells = cells cell(s)
    }
    row(C[k] (C[k] ~ /update/ ? " /sprite" : ""), cells)
  }
  # Instructions per sprite, 10,000 vs 100 sprites: balls, then one sheet's.
  split("update_everything sheet_update", U, " ")
  for (u = 1; u <= 2; ++u) {
    cells = ""
    worst_count_of[u] = 0
    for (i = 1; i <= nd; ++i) {
      q = ratio(num(v["count", "classic", D[i], U[u] "/10000"]), num(v["count", "classic", D[i], U[u] "/100"]))
      if (q > worst_count_of[u]) worst_count_of[u] = q
      cells = cells cell(sprintf("%.3fx", q))
    }
    row(U[u] " 10000 vs 100", cells)
  }
  worst_pp_count = 0
  for (i = 1; i <= nd; ++i)
    for (k = 3; k <= 4; ++k) {
      q = ratio(num(v["count", "classic", D[i], C[k]]), num(v["count", "classic", D[i], "bb_collision/hit"]))
      if (q > worst_pp_count) worst_pp_count = q
    }
  info[++infos] = sprintf("instructions: pp_collision of bat and ball at most %.2fx bb_collision, update_everything per sprite 10,000 vs 100 at most %.3fx (of one sheet %.3fx)", worst_pp_count, worst_count_of[1], worst_count_of[2])

  rule()
  row("pass (classic), instructions per pass", "")
  row(sprintf("  passes %d..%d; drawing what changed", short, long), "")
  split("rally idle still", M, " ")
  split("2500 1500 1000", LIMIT, " ")
  for (m = 1; m <= 3; ++m) {
    cells = ""; worst = 0
    for (i = 1; i <= nd; ++i) {
      g = num(v["pass", "classic", D[i], "changes_" M[m]])
      cells = cells cell(g)
      if (g > worst) worst = g
    }
    row("  " M[m], cells)
    note(worst <= LIMIT[m] + 0, sprintf("pass drawing what changed, %s: <= %d instructions at every depth (worst %d)", M[m], LIMIT[m], worst))
  }
  row("  full redraw, for comparison", "")
  for (m = 1; m <= 2; ++m) {
    cells = ""; ratios = ""
    for (i = 1; i <= nd; ++i) {
      w = num(v["pass", "classic", D[i], "whole_" M[m]])
      cells = cells cell(w)
      ratios = ratios cell(sprintf("%.0fx", ratio(w, num(v["pass", "classic", D[i], "changes_" M[m]]))))
    }
    row("  " M[m], cells)
    row("  " M[m] ": full / changes", ratios)
  }

  rule()
  row("full redraw (classic), instructions", "")
  row(sprintf("  per pass, passes %d..%d", short, long), "")
  cg = ""; cf = ""; cr = ""
  worst = 0
  for (i = 1; i <= nd; ++i) {
    g = num(v["pass", "classic", D[i], "game"]); f = num(v["pass", "classic", D[i], "floor"])
    cg = cg cell(g); cf = cf cell(f)
    q = ratio(g, f)
    cr = cr cell(sprintf("%.3fx", q))
    if (D[i] != 24 && q > worst) worst = q
  }
  row("full redraw pass", cg)
  row("floor pass", cf)
  row("game / floor", cr)
  note(worst <= 1.05, sprintf("full redraw <= 1.05x its floor at 8, 16 and 32 bpp (worst %.3fx)", worst))

  rule()
  row(sprintf("peak resident memory, %d passes", mem), "")
  cg = ""; cf = ""; cr = ""
  worst = 0
  for (i = 1; i <= nd; ++i) {
    g = num(v["memory", "classic", D[i], "game"]); f = num(v["memory", "classic", D[i], "floor"])
    cg = cg cell(g " KiB"); cf = cf cell(f " KiB")
    q = ratio(g, f)
    cr = cr cell(sprintf("%.3fx", q))
    if (q > worst) worst = q
  }
  row("game run", cg)
  row("floor program", cf)
  row("game / floor", cr)
  note(worst <= 1.10, sprintf("peak memory <= 1.10x the floor program's (worst %.3fx)", worst))
  rule()
  print "targets:"
  for (i = 1; i <= verdicts; ++i) print "  " verdict[i]
  for (i = 1; i <= infos; ++i) print "  (" info[i] ")"
}
