
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Bienvenue dans l’assistant d’installation
theme = Thème :
theme-auto = 🔄 Détection automatique
theme-light = ☀ Clair
theme-dark = 🌙 Sombre
quick-install = Installation rapide
customize = Personnaliser...
quick-install-prompt = Utiliser l’installation rapide avec les paramètres par défaut ?
read-license-button = Lire la licence
read-license-prompt = (ou « l » pour lire le texte complet de la licence) :
license-header = Licence
press-enter-to-return = Appuyez sur Entrée pour revenir...
press-enter-to-continue = Appuyez sur Entrée pour continuer...
pager-continue = -- Suite -- (Entrée pour continuer, q pour fermer) :
intro-invalid-input = Veuillez taper « y » ou « n », ou « l » pour la licence.
prompt-invalid-yes-or-no = Veuillez taper « y » ou « n ».
prompt-enter-choice = Entrez votre choix [1-{ $choice }, par défaut={ $default }] :

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Options d’installation
install-dir = Dossier d’installation :
storage-dir = Dossier de stockage :
add-to-start-menu = Ajouter au menu Démarrer :
add-to-dock = Ajouter au Dock :
add-desktop-shortcut = Ajouter un raccourci sur le Bureau :
add-to-path = Ajouter au PATH :
language = Langue 🌏︎ :
storage-dir-note = Remarque : le dossier de stockage servira aux bases de données, aux journaux et aux données utilisateur. Vérifiez que l’espace disque disponible est suffisant.
browse = Parcourir...
options-configured = Les options ont été configurées.
parent-directory-not-exists = Avertissement : le dossier parent « { $path } » n’existe pas.
create-dir-during-installation = Le créer pendant l’installation ?
enter-number-range = Veuillez entrer un nombre compris entre 1 et { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Sélectionner un dossier
file-picker-select-folder = Sélectionner le dossier
file-picker-select-file = Sélectionner le fichier
file-picker-save-file = Enregistrer le fichier
file-picker-back = Précédent (Alt+B)
file-picker-forward = Suivant (Alt+F)
file-picker-up = Dossier parent (Alt+U)
file-picker-refresh = Actualiser (Alt+R)
file-picker-new-folder = Nouveau dossier (Alt+N)
file-picker-create = Créer (Alt+E)
file-picker-cancel-new-folder = Annuler (Alt+A)
file-picker-more-menu = Plus d’options
file-picker-show-hidden = Afficher les fichiers masqués (Alt+H)
file-picker-path = Chemin :
file-picker-file-name = Nom du fichier :
file-picker-places = Emplacements
file-picker-home = Dossier personnel
file-picker-desktop = Bureau
file-picker-documents = Documents
file-picker-downloads = Téléchargements
file-picker-this-pc = Ce PC
file-picker-empty = (vide)
file-picker-invalid-path = Chemin non valide : { $path }
file-picker-folder-exists = « { $name } » existe déjà
file-picker-create-folder-failed = Impossible de créer le dossier : { $error }
file-picker-folder-name-empty = Le nom du dossier ne peut pas être vide
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Sélectionner les composants
components-instruction = Choisissez les composants à installer :
complete = Complète
complete-tooltip = Sélectionner tous les composants facultatifs pour une installation complète
minimal = Minimale
minimal-tooltip = Sélectionner uniquement les composants requis pour une installation minimale
selected-size = Sélection : { $selected } (sur { $total } au total)
storage-space-note = Ces tailles de fichiers correspondent à l’espace de stockage nécessaire à l’application elle-même. Vos propres documents occuperont de l’espace supplémentaire ; si vous ne savez pas de combien vous aurez besoin, nous vous recommandons de disposer d’au moins 20 Go d’espace libre.
required = (requis)
toggle-prompt = Entrez le numéro du composant à activer ou désactiver :
option-toggle = Activer/désactiver
option-continue = Continuer

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Installation en cours...
overall-progress = Progression globale (fichiers) : { $completed }/{ $total }
current-file = Fichier en cours : { $path }
chunk-progress = Bloc { $current }/{ $total }
installation-log = Journal d’installation :
starting-installation = Démarrage de l’installation...
downloading-file = Téléchargement : { $path } (blocs : { $chunks })
downloading-chunk = Téléchargement du bloc { $current }/{ $total }...
using-cached-chunk = Utilisation du bloc en cache { $current }/{ $total }
file-installed = Installé : { $path } (octets : { $size })
retry-error = Nouvelle tentative { $attempt }/{ $max } : { $message }
error = Erreur : { $message }
retry = Réessayer
cancel = Annuler
installation-complete-count = Installation terminée. Fichiers installés : { $count }

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Installation terminée !
install-success = { $app } a été installé avec succès.
quick-install-success = { $app } est maintenant installé avec succès.
launch-after-install = Lancer { $app } après la fermeture
finish = Terminer
summary = Récapitulatif :
start-menu-shortcut = Raccourci dans le menu Démarrer : { $value }
dock-shortcut = Raccourci dans le Dock : { $value }
desktop-shortcut = Raccourci sur le Bureau : { $value }
added-to-path = Ajouté au PATH : { $value }
yes = Oui
no = Non
launch-now-prompt = Lancer { $app } maintenant ?
launching = Lancement de { $app }...
thank-you = Merci d’avoir installé { $app } !

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Réparer l’installation
repair-description = Votre installation va être vérifiée et réparée. Les fichiers manquants ou endommagés seront téléchargés à nouveau.
current-installation = Installation actuelle :
location = Emplacement : { $path }
start-repair = Lancer la réparation
starting-repair = Démarrage de la réparation...
continue-repair-prompt = Poursuivre la réparation ?
repair-cancelled = Réparation annulée.
repair-complete = Réparation terminée !

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Désinstaller { $app }
uninstall-warning = Avertissement : l’application va être supprimée de votre système.
will-be-removed = Les éléments suivants seront supprimés :
application-files = Fichiers de l’application : { $path }
desktop-shortcuts = Raccourcis (menu Démarrer/Dock et Bureau)
path-modifications = Modifications du PATH
data-not-removed = Remarque : vos fichiers de données ne seront PAS supprimés.
data-location = Emplacement des données : { $path }
uninstall = Désinstaller
starting-uninstall = Démarrage de la désinstallation...
confirm-uninstall-prompt = Voulez-vous vraiment désinstaller ?
uninstall-cancelled = Désinstallation annulée.
removing-files = Suppression des fichiers...
uninstall-complete = { $app } a été désinstallé.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Précédent
next = Suivant →
install = Installer →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Cet assistant va vous guider tout au long de l’installation. Vous pouvez personnaliser les options d’installation ou utiliser les valeurs par défaut.
unattended-mode = Mode sans surveillance : les valeurs par défaut sont utilisées.
yes-no-help = Tapez y ou n ; Entrée choisit la valeur par défaut.
number-choice-help = Tapez le numéro d’une option ; Entrée choisit la valeur par défaut.
what-to-do = Que voulez-vous faire ?
parent-dir-warning = Avertissement : le dossier parent de « { $path } » n’existe pas.
create-dir-prompt = Créer « { $path } » pendant l’installation ?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Installation de { $app }
window-repair = { $app } – Réparation
window-uninstall = { $app } – Désinstallation
