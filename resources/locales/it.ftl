
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Ti diamo il benvenuto nell'installazione guidata
theme = Tema:
theme-auto = 🔄 Rilevamento automatico
theme-light = ☀ Chiaro
theme-dark = 🌙 Scuro
quick-install = Installazione rapida
customize = Personalizza...
quick-install-prompt = Vuoi usare l'installazione rapida con le impostazioni predefinite?
read-license-button = Leggi la licenza
read-license-prompt = (oppure «l» per leggere il testo completo della licenza):
license-header = Licenza
press-enter-to-return = Premi Invio per tornare indietro...
press-enter-to-continue = Premi Invio per continuare...
pager-continue = -- Altro -- (Invio per continuare, q per chiudere):
intro-invalid-input = Digita «y» o «n», oppure «l» per la licenza.
prompt-invalid-yes-or-no = Digita «y» o «n».
prompt-enter-choice = Digita la tua scelta [1-{ $choice }, predefinita={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Opzioni di installazione
install-dir = Cartella di installazione:
storage-dir = Cartella di archiviazione:
add-to-start-menu = Aggiungi al menu Start:
add-to-dock = Aggiungi al Dock:
add-desktop-shortcut = Aggiungi un collegamento al desktop:
add-to-path = Aggiungi a PATH:
language = Lingua 🌏︎:
storage-dir-note = Nota: la cartella di archiviazione verrà usata per database, log e dati utente. Assicurati che sia disponibile spazio su disco sufficiente.
browse = Sfoglia...
options-configured = Opzioni configurate correttamente.
parent-directory-not-exists = Avviso: la cartella padre «{ $path }» non esiste.
create-dir-during-installation = Vuoi crearla durante l'installazione?
enter-number-range = Digita un numero compreso tra 1 e { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Seleziona una cartella
file-picker-select-folder = Seleziona cartella
file-picker-select-file = Seleziona file
file-picker-save-file = Salva file
file-picker-back = Indietro (Alt+B)
file-picker-forward = Avanti (Alt+F)
file-picker-up = Livello superiore (Alt+U)
file-picker-refresh = Aggiorna (Alt+R)
file-picker-new-folder = Nuova cartella (Alt+N)
file-picker-create = Crea (Alt+E)
file-picker-cancel-new-folder = Annulla (Alt+A)
file-picker-more-menu = Altre opzioni
file-picker-show-hidden = Mostra file nascosti (Alt+H)
file-picker-path = Percorso:
file-picker-file-name = Nome file:
file-picker-places = Posizioni
file-picker-home = Cartella personale
file-picker-desktop = Desktop
file-picker-documents = Documenti
file-picker-downloads = Download
file-picker-this-pc = Questo PC
file-picker-empty = (vuota)
file-picker-invalid-path = Percorso non valido: { $path }
file-picker-folder-exists = «{ $name }» esiste già
file-picker-create-folder-failed = Impossibile creare la cartella: { $error }
file-picker-folder-name-empty = Il nome della cartella non può essere vuoto
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Seleziona i componenti
components-instruction = Scegli i componenti da installare:
complete = Completa
complete-tooltip = Seleziona tutti i componenti facoltativi per un'installazione completa
minimal = Minima
minimal-tooltip = Seleziona solo i componenti obbligatori per un'installazione minima
selected-size = Selezionati: { $selected } (su { $total } totali)
storage-space-note = Queste dimensioni indicano lo spazio necessario alla sola applicazione. I tuoi documenti occuperanno altro spazio; se non sai quanto te ne servirà, ti consigliamo di avere almeno 20 GB liberi.
required = (obbligatorio)
toggle-prompt = Digita il numero del componente da attivare o disattivare:
option-toggle = Attiva/disattiva
option-continue = Continua

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Installazione in corso...
overall-progress = Avanzamento complessivo (file): { $completed }/{ $total }
current-file = File corrente: { $path }
chunk-progress = Blocco { $current }/{ $total }
installation-log = Registro di installazione:
starting-installation = Avvio dell'installazione...
downloading-file = Download di { $path } (blocchi: { $chunks })
downloading-chunk = Download del blocco { $current }/{ $total }...
using-cached-chunk = Uso del blocco { $current }/{ $total } dalla cache
file-installed = Installato: { $path } (byte: { $size })
retry-error = Tentativo { $attempt }/{ $max }: { $message }
error = Errore: { $message }
retry = Riprova
cancel = Annulla
installation-complete-count = Installazione completata. File installati: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Installazione completata!
install-success = { $app } è stato installato correttamente.
quick-install-success = { $app } è ora installato correttamente.
launch-after-install = Avvia { $app } alla chiusura
finish = Fine
summary = Riepilogo:
start-menu-shortcut = Collegamento nel menu Start: { $value }
dock-shortcut = Collegamento nel Dock: { $value }
desktop-shortcut = Collegamento sul desktop: { $value }
added-to-path = Aggiunto a PATH: { $value }
yes = Sì
no = No
launch-now-prompt = Vuoi avviare { $app } ora?
launching = Avvio di { $app }...
thank-you = Grazie per aver installato { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Ripara l'installazione
repair-description = L'installazione verrà verificata e riparata. I file mancanti o danneggiati verranno scaricati di nuovo.
current-installation = Installazione attuale:
location = Percorso: { $path }
start-repair = Avvia la riparazione
starting-repair = Avvio della riparazione...
continue-repair-prompt = Vuoi continuare con la riparazione?
repair-cancelled = Riparazione annullata.
repair-complete = Riparazione completata!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Disinstalla { $app }
uninstall-warning = Avviso: l'applicazione verrà rimossa dal sistema.
will-be-removed = Verranno rimossi i seguenti elementi:
application-files = File dell'applicazione: { $path }
desktop-shortcuts = Collegamenti (menu Start/Dock e desktop)
path-modifications = Modifiche a PATH
data-not-removed = Nota: i tuoi file di dati NON verranno rimossi.
data-location = Percorso dei dati: { $path }
uninstall = Disinstalla
starting-uninstall = Avvio della disinstallazione...
confirm-uninstall-prompt = Vuoi davvero disinstallare?
uninstall-cancelled = Disinstallazione annullata.
removing-files = Rimozione dei file...
uninstall-complete = { $app } è stato disinstallato.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Indietro
next = Avanti →
install = Installa →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Questa procedura guidata ti accompagnerà nel processo di installazione. Puoi personalizzare le opzioni di installazione o usare quelle predefinite.
unattended-mode = Modalità non presidiata: vengono usati i valori predefiniti.
yes-no-help = Digita y o n; con Invio scegli il valore predefinito.
number-choice-help = Digita il numero di un'opzione; con Invio scegli il valore predefinito.
what-to-do = Cosa vuoi fare?
parent-dir-warning = Avviso: la cartella padre di «{ $path }» non esiste.
create-dir-prompt = Vuoi creare «{ $path }» durante l'installazione?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Installazione di { $app }
window-repair = { $app } – Riparazione
window-uninstall = { $app } – Disinstallazione
