
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Willkommen beim Installationsassistenten
theme = Design:
theme-auto = 🔄 Automatisch
theme-light = ☀ Hell
theme-dark = 🌙 Dunkel
quick-install = Schnellinstallation
customize = Anpassen...
quick-install-prompt = Schnellinstallation mit den Standardeinstellungen verwenden?
read-license-button = Lizenz lesen
read-license-prompt = (oder „l“, um den vollständigen Lizenztext zu lesen):
license-header = Lizenz
press-enter-to-return = Drücken Sie die Eingabetaste, um zurückzukehren...
press-enter-to-continue = Drücken Sie die Eingabetaste, um fortzufahren...
pager-continue = -- Mehr -- (Eingabetaste zum Fortfahren, q zum Schließen):
intro-invalid-input = Bitte geben Sie „y“ oder „n“ ein, oder „l“ für die Lizenz.
prompt-invalid-yes-or-no = Bitte geben Sie „y“ oder „n“ ein.
prompt-enter-choice = Auswahl eingeben [1-{ $choice }, Standard={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Installationsoptionen
install-dir = Installationsordner:
storage-dir = Speicherordner:
add-to-start-menu = Zum Startmenü hinzufügen:
add-to-dock = Zum Dock hinzufügen:
add-desktop-shortcut = Verknüpfung auf dem Desktop erstellen:
add-to-path = Zu PATH hinzufügen:
language = Sprache 🌏︎:
storage-dir-note = Hinweis: Der Speicherordner wird für Datenbanken, Protokolle und Benutzerdaten verwendet. Stellen Sie sicher, dass genügend Speicherplatz verfügbar ist.
browse = Durchsuchen...
options-configured = Die Optionen wurden erfolgreich festgelegt.
parent-directory-not-exists = Warnung: Der übergeordnete Ordner „{ $path }“ ist nicht vorhanden.
create-dir-during-installation = Während der Installation erstellen?
enter-number-range = Bitte geben Sie eine Zahl zwischen 1 und { $max } ein.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Ordner auswählen
file-picker-select-folder = Ordner auswählen
file-picker-select-file = Datei auswählen
file-picker-save-file = Datei speichern
file-picker-back = Zurück (Alt+B)
file-picker-forward = Vorwärts (Alt+F)
file-picker-up = Nach oben (Alt+U)
file-picker-refresh = Aktualisieren (Alt+R)
file-picker-new-folder = Neuer Ordner (Alt+N)
file-picker-create = Erstellen (Alt+E)
file-picker-cancel-new-folder = Abbrechen (Alt+A)
file-picker-more-menu = Weitere Optionen
file-picker-show-hidden = Ausgeblendete Dateien anzeigen (Alt+H)
file-picker-path = Pfad:
file-picker-file-name = Dateiname:
file-picker-places = Orte
file-picker-home = Benutzerordner
file-picker-desktop = Desktop
file-picker-documents = Dokumente
file-picker-downloads = Downloads
file-picker-this-pc = Dieser PC
file-picker-empty = (leer)
file-picker-invalid-path = Ungültiger Pfad: { $path }
file-picker-folder-exists = „{ $name }“ ist bereits vorhanden
file-picker-create-folder-failed = Der Ordner konnte nicht erstellt werden: { $error }
file-picker-folder-name-empty = Der Ordnername darf nicht leer sein
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Komponenten auswählen
components-instruction = Wählen Sie die zu installierenden Komponenten aus:
complete = Vollständig
complete-tooltip = Alle optionalen Komponenten für eine vollständige Installation auswählen
minimal = Minimal
minimal-tooltip = Nur die erforderlichen Komponenten für eine minimale Installation auswählen
selected-size = Ausgewählt: { $selected } (von insgesamt { $total })
storage-space-note = Diese Dateigrößen geben den Speicherplatz an, den die Anwendung selbst benötigt. Ihre eigenen Dokumente belegen zusätzlichen Platz. Wenn Sie nicht sicher sind, wie viel Sie benötigen, empfehlen wir mindestens 20 GB freien Speicherplatz.
required = (erforderlich)
toggle-prompt = Nummer der Komponente eingeben, um sie ein- oder auszuschalten:
option-toggle = Umschalten
option-continue = Weiter

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Installation läuft...
overall-progress = Gesamtfortschritt (Dateien): { $completed }/{ $total }
current-file = Aktuelle Datei: { $path }
chunk-progress = Block { $current }/{ $total }
installation-log = Installationsprotokoll:
starting-installation = Installation wird gestartet...
downloading-file = Download: { $path } (Blöcke: { $chunks })
downloading-chunk = Block { $current }/{ $total } wird heruntergeladen...
using-cached-chunk = Zwischengespeicherter Block { $current }/{ $total } wird verwendet
file-installed = Installiert: { $path } ({ $size } Byte)
retry-error = Wiederholung { $attempt }/{ $max }: { $message }
error = Fehler: { $message }
retry = Wiederholen
cancel = Abbrechen
installation-complete-count = Installation abgeschlossen. Installierte Dateien: { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Installation abgeschlossen!
install-success = { $app } wurde erfolgreich installiert.
quick-install-success = { $app } wurde jetzt erfolgreich installiert.
launch-after-install = { $app } nach dem Schließen starten
finish = Fertig stellen
summary = Zusammenfassung:
start-menu-shortcut = Verknüpfung im Startmenü: { $value }
dock-shortcut = Verknüpfung im Dock: { $value }
desktop-shortcut = Verknüpfung auf dem Desktop: { $value }
added-to-path = Zu PATH hinzugefügt: { $value }
yes = Ja
no = Nein
launch-now-prompt = { $app } jetzt starten?
launching = { $app } wird gestartet...
thank-you = Vielen Dank, dass Sie { $app } installiert haben!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Installation reparieren
repair-description = Ihre Installation wird überprüft und repariert. Fehlende oder beschädigte Dateien werden erneut heruntergeladen.
current-installation = Aktuelle Installation:
location = Speicherort: { $path }
start-repair = Reparatur starten
starting-repair = Reparatur wird gestartet...
continue-repair-prompt = Mit der Reparatur fortfahren?
repair-cancelled = Reparatur abgebrochen.
repair-complete = Reparatur abgeschlossen!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = { $app } deinstallieren
uninstall-warning = Warnung: Die Anwendung wird von Ihrem System entfernt.
will-be-removed = Folgendes wird entfernt:
application-files = Anwendungsdateien: { $path }
desktop-shortcuts = Verknüpfungen (Startmenü/Dock und Desktop)
path-modifications = Änderungen an PATH
data-not-removed = Hinweis: Ihre Datendateien werden NICHT entfernt.
data-location = Speicherort der Daten: { $path }
uninstall = Deinstallieren
starting-uninstall = Deinstallation wird gestartet...
confirm-uninstall-prompt = Möchten Sie wirklich deinstallieren?
uninstall-cancelled = Deinstallation abgebrochen.
removing-files = Dateien werden entfernt...
uninstall-complete = { $app } wurde deinstalliert.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Zurück
next = Weiter →
install = Installieren →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Dieser Assistent führt Sie durch die Installation. Sie können die Installationsoptionen anpassen oder die Standardwerte übernehmen.
unattended-mode = Unbeaufsichtigter Modus – die Standardwerte werden verwendet.
yes-no-help = Geben Sie y oder n ein; mit der Eingabetaste übernehmen Sie den Standardwert.
number-choice-help = Geben Sie die Nummer einer Option ein; mit der Eingabetaste übernehmen Sie den Standardwert.
what-to-do = Was möchten Sie tun?
parent-dir-warning = Warnung: Der übergeordnete Ordner von „{ $path }“ ist nicht vorhanden.
create-dir-prompt = „{ $path }“ während der Installation erstellen?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } – Installation
window-repair = { $app } – Reparatur
window-uninstall = { $app } – Deinstallation
