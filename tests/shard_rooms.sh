# A rooms file for the runs in shards, sourced by the tests that run them:
#   shard_rooms FILE ROWS [aperture [mass]]
# writes ROWS rooms whose names repeat (so that their files take -2, -3 ...), each with a design cell that
# names one of two design files or none (the built-in basis), the fourth row with an occupants' cell that
# stops its room, every thirteenth from the sixth with an outdoor humidity above 100; with "aperture", a
# column of apertures for a year of hours; with "mass" too, the columns of a room's thermal mass, empty in
# every third row (a room without mass beside rooms with it). The design files are the examples', copied
# beside FILE by the caller.
shard_rooms() {
  local file=$1 rows=$2 aperture=${3:-} mass=${4:-}
  local names=(Ufficio Sala Archivio Ufficio Reception "Sala riunioni" Ufficio)
  local designs=(design-office.json design-default.json "")
  local apertures=("S=2" "E=1 O=1" "" "SE/60=1.5")
  local masses=("," "leggera,30" "pesante,45")
  {
    printf 'nome,occupanti,t-esterna,ur-esterna,u-medio,sup-disp,rad-sol,altre-fonti,design'
    [ -n "$aperture" ] && printf ',aperture'
    [ -n "$mass" ] && printf ',massa,sup-pavimento'
    printf '\r\n'
    local i
    for ((i = 0; i < rows; ++i)); do
      local occupanti=$((i % 9))
      [ "$i" -eq 3 ] && occupanti=due
      # Now and then a humidity above 100, read as a vapour pressure, which standard error names.
      local ur=$((35 + i % 50))
      [ $((i % 13)) -eq 5 ] && ur=1500
      printf '%s,%s,%d,%d,0.%d,%d,%d,%d,%s' "${names[i % 7]}" "$occupanti" $((i % 41 - 6)) "$ur" \
        $((3 + i % 6)) $((60 + (i * 7) % 150)) $(((i * 37) % 900)) $(((i * 13) % 400)) "${designs[i % 3]}"
      [ -n "$aperture" ] && printf ',%s' "${apertures[i % 4]}"
      [ -n "$mass" ] && printf ',%s' "${masses[i % 3]}"
      printf '\r\n'
    done
  } >"$file"
}
