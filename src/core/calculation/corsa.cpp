/*
 * Turns a request into one finished record: the sequence writes its stages, drawing and report
 * into it, and an exception becomes its message instead of leaving the function.
 */
#include "core/calculation/corsa.h"

#include <exception>
#include <utility>

#include "core/report/calc_error.h"

namespace quorvex {

Corsa esegui_corsa(RichiestaCorsa richiesta, OutputSink& destinazione, bool conserva_rapporto,
                   Telaio& telaio) {
  Corsa c;
  c.richiesta = std::move(richiesta);
  CopySink copia(destinazione);
  Output out(conserva_rapporto ? static_cast<OutputSink&>(copia) : destinazione);
  // The parameter is moved from by now, so the run reads the request held in the record.
  const RichiestaCorsa& r = c.richiesta;
  DiscardCanvas nessuno;
  Canvas& tela = r.disegno ? static_cast<Canvas&>(c.disegno) : nessuno;
  try {
    esegui_sequenza(r.campi, r.separatori_campi.value_or(per_ogni_campo(r.separatori)), r.base, r.W, r.H,
                    Uscite{telaio, out, tela}, c.stadi, r.mostra);
    // Still inside the try: a throw here leaves `conclusa` false although the sequence itself has
    // returned.
    if (r.umidita_degli_stati) {
      completa_umidita(*c.stadi.risultati);
      completa_umidita(c.stadi.dimensionamento->caso_estivo);
      completa_umidita(c.stadi.dimensionamento->caso_invernale);
    }
    c.conclusa = true;
  } catch (const ErroreCampo& e) {
    c.messaggio = e.what();
    c.campo = e.campo();
    c.motivo = e.motivo();
    c.valore_campo = e.valore();
  } catch (const std::exception& e) {
    c.messaggio = e.what();
  }
  // Reached after a stop too, so a kept report includes what was copied before it.
  c.rapporto = std::move(copia.text);
  return c;
}

}  // namespace quorvex
