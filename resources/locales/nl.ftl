
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Welkom bij de installatiewizard
theme = Thema:
theme-auto = 🔄 Automatisch
theme-light = ☀ Licht
theme-dark = 🌙 Donker
quick-install = Snelle installatie
customize = Aanpassen...
quick-install-prompt = Snelle installatie met de standaardinstellingen gebruiken?
read-license-button = Licentie lezen
read-license-prompt = (of 'l' om de volledige licentietekst te lezen):
license-header = Licentie
press-enter-to-return = Druk op Enter om terug te gaan...
press-enter-to-continue = Druk op Enter om door te gaan...
pager-continue = -- Meer -- (Enter om door te gaan, q om te sluiten):
intro-invalid-input = Typ 'y' of 'n', of 'l' voor de licentie.
prompt-invalid-yes-or-no = Typ 'y' of 'n'.
prompt-enter-choice = Typ je keuze [1-{ $choice }, standaard={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Installatieopties
install-dir = Installatiemap:
storage-dir = Opslagmap:
add-to-start-menu = Toevoegen aan menu Start:
add-to-dock = Toevoegen aan Dock:
add-desktop-shortcut = Snelkoppeling op het bureaublad maken:
add-to-path = Toevoegen aan PATH:
language = Taal 🌏︎:
storage-dir-note = Opmerking: de opslagmap wordt gebruikt voor databases, logboeken en gebruikersgegevens. Zorg dat er voldoende schijfruimte beschikbaar is.
browse = Bladeren...
options-configured = De opties zijn ingesteld.
parent-directory-not-exists = Waarschuwing: de bovenliggende map '{ $path }' bestaat niet.
create-dir-during-installation = Tijdens de installatie maken?
enter-number-range = Typ een getal tussen 1 en { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Een map selecteren
file-picker-select-folder = Map selecteren
file-picker-select-file = Bestand selecteren
file-picker-save-file = Bestand opslaan
file-picker-back = Vorige (Alt+B)
file-picker-forward = Volgende (Alt+F)
file-picker-up = Omhoog (Alt+U)
file-picker-refresh = Vernieuwen (Alt+R)
file-picker-new-folder = Nieuwe map (Alt+N)
file-picker-create = Maken (Alt+E)
file-picker-cancel-new-folder = Annuleren (Alt+A)
file-picker-more-menu = Meer opties
file-picker-show-hidden = Verborgen bestanden weergeven (Alt+H)
file-picker-path = Pad:
file-picker-file-name = Bestandsnaam:
file-picker-places = Locaties
file-picker-home = Persoonlijke map
file-picker-desktop = Bureaublad
file-picker-documents = Documenten
file-picker-downloads = Downloads
file-picker-this-pc = Deze pc
file-picker-empty = (leeg)
file-picker-invalid-path = Ongeldig pad: { $path }
file-picker-folder-exists = '{ $name }' bestaat al
file-picker-create-folder-failed = Kan de map niet maken: { $error }
file-picker-folder-name-empty = De mapnaam mag niet leeg zijn
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Onderdelen selecteren
components-instruction = Kies welke onderdelen je wilt installeren:
complete = Volledig
complete-tooltip = Alle optionele onderdelen selecteren voor een volledige installatie
minimal = Minimaal
minimal-tooltip = Alleen de vereiste onderdelen selecteren voor een minimale installatie
selected-size = Geselecteerd: { $selected } (van { $total } totaal)
storage-space-note = Deze bestandsgrootten geven de opslagruimte aan die de toepassing zelf nodig heeft. Je eigen documenten nemen extra ruimte in beslag; als je niet zeker weet hoeveel je nodig hebt, raden we je aan minstens 20 GB vrij te houden.
required = (vereist)
toggle-prompt = Typ het nummer van het onderdeel dat je wilt in- of uitschakelen:
option-toggle = In-/uitschakelen
option-continue = Doorgaan

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Bezig met installeren...
overall-progress = Totale voortgang (bestanden): { $completed }/{ $total }
current-file = Huidig bestand: { $path }
chunk-progress = Blok { $current }/{ $total }
installation-log = Installatielogboek:
starting-installation = Installatie wordt gestart...
downloading-file = Downloaden: { $path } (blokken: { $chunks })
downloading-chunk = Blok { $current }/{ $total } downloaden...
using-cached-chunk = Blok { $current }/{ $total } uit de cache gebruiken
file-installed = Geïnstalleerd: { $path } (bytes: { $size })
retry-error = Nieuwe poging { $attempt }/{ $max }: { $message }
error = Fout: { $message }
retry = Opnieuw proberen
cancel = Annuleren
installation-complete-count = Installatie voltooid. Geïnstalleerde bestanden: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Installatie voltooid!
install-success = { $app } is geïnstalleerd.
quick-install-success = { $app } is nu geïnstalleerd.
launch-after-install = { $app } starten na het sluiten
finish = Voltooien
summary = Overzicht:
start-menu-shortcut = Snelkoppeling in menu Start: { $value }
dock-shortcut = Snelkoppeling in Dock: { $value }
desktop-shortcut = Snelkoppeling op bureaublad: { $value }
added-to-path = Toegevoegd aan PATH: { $value }
yes = Ja
no = Nee
launch-now-prompt = { $app } nu starten?
launching = { $app } wordt gestart...
thank-you = Bedankt voor het installeren van { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Installatie herstellen
repair-description = Je installatie wordt gecontroleerd en hersteld. Ontbrekende of beschadigde bestanden worden opnieuw gedownload.
current-installation = Huidige installatie:
location = Locatie: { $path }
start-repair = Herstel starten
starting-repair = Herstel wordt gestart...
continue-repair-prompt = Doorgaan met herstellen?
repair-cancelled = Herstel geannuleerd.
repair-complete = Herstel voltooid!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = { $app } verwijderen
uninstall-warning = Waarschuwing: de toepassing wordt van je systeem verwijderd.
will-be-removed = Het volgende wordt verwijderd:
application-files = Toepassingsbestanden: { $path }
desktop-shortcuts = Snelkoppelingen (menu Start/Dock en bureaublad)
path-modifications = Wijzigingen in PATH
data-not-removed = Opmerking: je gegevensbestanden worden NIET verwijderd.
data-location = Locatie van gegevens: { $path }
uninstall = Verwijderen
starting-uninstall = Verwijderen wordt gestart...
confirm-uninstall-prompt = Weet je zeker dat je de toepassing wilt verwijderen?
uninstall-cancelled = Verwijderen geannuleerd.
removing-files = Bestanden verwijderen...
uninstall-complete = { $app } is verwijderd.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Vorige
next = Volgende →
install = Installeren →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Deze wizard begeleidt je door het installatieproces. Je kunt de installatieopties aanpassen of de standaardwaarden gebruiken.
unattended-mode = Onbeheerde modus: de standaardwaarden worden gebruikt.
yes-no-help = Typ y of n; met Enter kies je de standaardwaarde.
number-choice-help = Typ het nummer van een optie; met Enter kies je de standaardwaarde.
what-to-do = Wat wil je doen?
parent-dir-warning = Waarschuwing: de bovenliggende map van '{ $path }' bestaat niet.
create-dir-prompt = '{ $path }' tijdens de installatie maken?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } – Installatie
window-repair = { $app } – Herstellen
window-uninstall = { $app } – Verwijderen
