<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Error</name>
    <message>
        <source>
Error: Invalid parameter count!
</source>
        <translation>
Erreur : nombre de paramètres invalide !
</translation>
    </message>
    <message>
        <source>Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn

</source>
        <comment>Please do not translate option names no vlm_add</comment>
        <translation>Utilisation : vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn

</translation>
    </message>
    <message>
        <source>Error: Too many values on command line
</source>
        <translation>Erreur : trop de valeurs sur la ligne de commande
</translation>
    </message>
    <message>
        <source>Error: value number %1 is invalid
</source>
        <comment>%1 is the position of the value in command line</comment>
        <translation>Erreur : la valeur numéro %1 est invalide
</translation>
    </message>
    <message>
        <source>Error: -metric= option must be provided
</source>
        <translation>Erreur : l&apos;option -metric= est obligatoire
</translation>
    </message>
    <message>
        <source>Unable to allocate memory</source>
        <translation>Impossible d&apos;allouer de la mémoire</translation>
    </message>
    <message>
        <source>Unable to create VLM file</source>
        <translation>Impossible de créer le fichier VLM</translation>
    </message>
    <message>
        <source>Unable to write in Index file</source>
        <translation>Impossible d&apos;écrire dans le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to write fail in Index file</source>
        <translation>Échec d&apos;écriture dans le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to create DataBase file</source>
        <translation>Impossible de créer le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to write in DataBase file</source>
        <translation>Impossible d&apos;écrire dans le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable write in DataBase file</source>
        <translation>Écriture impossible dans le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to close Index file</source>
        <translation>Impossible de fermer le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable close DataBase file</source>
        <translation>Fermeture impossible du fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to open DataBase file</source>
        <translation>Impossible d&apos;ouvrir le fichier de base de données</translation>
    </message>
    <message>
        <source>Reposition in DataBase file fail</source>
        <translation>Échec du positionnement dans le fichier de base de données</translation>
    </message>
    <message>
        <source>DataBase file is full: a record cannot start beyond 4 GiB</source>
        <translation>Le fichier de base de données est plein : un enregistrement ne peut pas commencer au-delà de 4 Gio</translation>
    </message>
    <message>
        <source>Unable to update DataBase file</source>
        <translation>Impossible de mettre à jour le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to read DataBase file</source>
        <translation>Impossible de lire le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to close DataBase</source>
        <translation>Impossible de fermer la base de données</translation>
    </message>
    <message>
        <source>Unable to open index file</source>
        <translation>Impossible d&apos;ouvrir le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to read index file</source>
        <translation>Impossible de lire le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to update Index File</source>
        <translation>Impossible de mettre à jour le fichier d&apos;index</translation>
    </message>
    <message>
        <source>File is currently in use.
  Please break
      or wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation>Le fichier est en cours d&apos;utilisation.
  Veuillez interrompre
      ou attendre la fin de la tâche précédente
      ou supprimer le fichier : %1</translation>
    </message>
    <message>
        <source>User break.
  File is still in use.
  Please wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation>Interruption par l&apos;utilisateur.
  Le fichier est toujours utilisé.
  Veuillez attendre la fin de la tâche précédente
      ou supprimer le fichier : %1</translation>
    </message>
    <message>
        <source>File is now available</source>
        <translation>Le fichier est maintenant disponible</translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT is not set!</source>
        <comment>OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation>OBRAN_VLM_ROOT n&apos;est pas défini !</translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT directory does not exist: %1</source>
        <comment>%1 is a directory name</comment>
        <translation>Le répertoire OBRAN_VLM_ROOT n&apos;existe pas : %1</translation>
    </message>
    <message>
        <source>Unable to get User name
</source>
        <translation>Impossible d&apos;obtenir le nom d&apos;utilisateur
</translation>
    </message>
    <message>
        <source>Too many measure sub values</source>
        <translation>Trop de sous-valeurs de mesure</translation>
    </message>
    <message>
        <source>Cannot open file :%1
</source>
        <comment>%1 is a file name</comment>
        <translation>Impossible d&apos;ouvrir le fichier :%1
</translation>
    </message>
    <message>
        <source>Reason is : %1
</source>
        <comment>%1 is a system message</comment>
        <translation>Raison : %1
</translation>
    </message>
    <message>
        <source>Error unlocking transaction</source>
        <translation>Erreur lors du déverrouillage de la transaction</translation>
    </message>
</context>
<context>
    <name>Error Display</name>
    <message>
        <source>%1 - Velmora: %2
</source>
        <comment>%1 is the product name; %2 the error message</comment>
        <translation>%1 - Velmora : %2
</translation>
    </message>
</context>
</TS>
